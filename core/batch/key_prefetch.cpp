#include "core/batch/key_prefetch.h"

#include <algorithm>
#include <stdexcept>

#include "core/base/check.h"
#include "core/base/exception_guard.h"

namespace cloakwing {

namespace {

MadeAhead made_ahead_of(Result<PreparedKey>&& prepared) {
    if (!prepared) return prepared.failure();
    return std::optional<PreparedKey>(std::move(prepared).value());
}

}  // namespace

KeyMaker encryption_keys(std::string_view password_utf8) {
    return [password = secret_from(password_utf8)](std::size_t, std::size_t count) {
        std::vector<Salt> salts;
        for (std::size_t i = 0; i < count; ++i) {
            auto salt = random_salt();
            if (!salt) return std::vector<MadeAhead>(count, MadeAhead(salt.failure()));
            salts.push_back(salt.value());
        }
        std::vector<MadeAhead> made;
        for (auto& prepared : prepare_keys(as_text(password), salts)) {
            made.push_back(made_ahead_of(std::move(prepared)));
        }
        return made;
    };
}

KeyMaker decryption_keys(std::string_view password_utf8,
                         std::vector<std::filesystem::path> inputs) {
    return [password = secret_from(password_utf8), inputs = std::move(inputs)](std::size_t first,
                                                                               std::size_t count) {
        // Files whose salt cannot be read ahead get nothing and take the usual path.
        std::vector<MadeAhead> made(count, MadeAhead(std::optional<PreparedKey>()));
        std::vector<Salt> salts;
        std::vector<std::size_t> readable;
        for (std::size_t i = 0; i < count; ++i) {
            if (auto salt = read_salt_ahead(inputs.at(first + i))) {
                salts.push_back(*salt);
                readable.push_back(i);
            }
        }
        auto prepared = prepare_keys(as_text(password), salts);
        for (std::size_t j = 0; j < readable.size(); ++j) {
            made[readable[j]] = made_ahead_of(std::move(prepared[j]));
        }
        return made;
    };
}

KeyPrefetch::KeyPrefetch(std::size_t count, KeyMaker make, std::size_t workers,
                         std::size_t look_ahead)
    : make_(std::move(make)), look_ahead_(look_ahead), made_(count) {
    try {
        workers_.reserve(workers);
        for (std::size_t i = 0; i < workers && i < count; ++i) {
            workers_.emplace_back([this] { work(); });
        }
    } catch (...) {
        // Fewer workers, or none: the files then derive their own keys in turn.
    }
}

KeyPrefetch::~KeyPrefetch() { stop(); }

void KeyPrefetch::stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_) {
        if (worker.joinable()) worker.join();
    }
}

MadeAhead KeyPrefetch::take(std::size_t index) {
    const std::optional<PreparedKey> none;
    std::unique_lock lock(mutex_);
    CLOAKWING_EXPECTS(index >= next_to_take_, "KeyPrefetch::take: indices in order, each once");
    next_to_take_ = index + 1;
    if (workers_.empty() || index >= made_.size()) return none;
    if (index > asked_for_) {
        asked_for_ = index;
        changed_.notify_all();
    }
    changed_.wait(lock, [&] { return made_[index].has_value() || stopping_; });
    if (!made_[index]) return none;
    MadeAhead made = std::move(*made_[index]);
    made_[index].reset();
    return made;
}

// How many files a worker takes now (under the lock): a pair within the look-ahead, or a
// lone file when the list ends there or the caller is already waiting for it.
std::size_t KeyPrefetch::files_to_take() const {
    const std::size_t window_end = std::min(made_.size(), asked_for_ + look_ahead_ + 1);
    if (next_to_make_ >= window_end) return 0;
    const std::size_t open = window_end - next_to_make_;
    const bool caller_waits = next_to_make_ <= asked_for_;
    if (open < kFilesPerTurn && window_end < made_.size() && !caller_waits) return 0;
    return std::min(open, kFilesPerTurn);
}

void KeyPrefetch::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        std::size_t count = 0;
        changed_.wait(lock, [&] {
            count = files_to_take();
            return stopping_ || next_to_make_ >= made_.size() || count > 0;
        });
        if (stopping_ || next_to_make_ >= made_.size()) return;
        const std::size_t first = next_to_make_;
        next_to_make_ += count;
        lock.unlock();
        std::vector<MadeAhead> made = make_guarded(first, count);
        lock.lock();
        for (std::size_t i = 0; i < count; ++i) made_[first + i].emplace(std::move(made[i]));
        changed_.notify_all();
    }
}

// A worker must not throw: that would end the program. What it throws, or a maker that gives
// the wrong number of keys, is the failure of the files it was making.
std::vector<MadeAhead> KeyPrefetch::make_guarded(std::size_t first, std::size_t count) const {
    try {
        std::vector<MadeAhead> made = make_(first, count);
        if (made.size() != count) throw std::length_error("keys for other files than asked");
        return made;
    } catch (...) {
        return std::vector<MadeAhead>(count, MadeAhead(failure_of_current_exception()));
    }
}

}  // namespace cloakwing
