/*
 * Derives keys on worker threads ahead of the files that need them. Indexes flow through a work
 * queue to the workers, which call the KeyMaker for a run of neighbouring files and fulfil one
 * promise per file; take() waits on the matching future. Each take also opens further indexes, so
 * the callers' progress sets how far ahead the workers may run. Failures travel the same way as
 * keys, as values inside MadeAhead.
 */
#include "core/batch/key_prefetch.h"

#include <algorithm>
#include <stdexcept>

#include "core/base/check.h"
#include "core/base/exception_guard.h"

namespace cloakwing {

namespace {

// The key is wrapped in an optional because a MadeAhead has three states: a key, no key, or a
// failure.
MadeAhead made_ahead_of(Result<PreparedKey>&& prepared) {
    if (!prepared) return prepared.failure();
    return std::optional<PreparedKey>(std::move(prepared).value());
}

}  // namespace

KeyMaker encryption_keys(std::string_view password_utf8) {
    // The index of the first file is ignored, since a fresh random salt suits any file.
    return [password = secret_from(password_utf8)](std::size_t, std::size_t count) {
        std::vector<Salt> salts;
        for (std::size_t i = 0; i < count; ++i) {
            auto salt = random_salt();
            // One salt that cannot be made fails the whole turn, because the maker owes exactly
            // `count` results.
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
                // Remembers which file each salt belongs to. If the first of two files is
                // unreadable, `readable` is {1}: prepared[0] goes to made[1], and made[0] stays
                // without a key.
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

KeyPrefetch::KeyPrefetch(std::size_t count, KeyMaker make)
    : KeyPrefetch(count, std::move(make), worker_count(), look_ahead_for(worker_count())) {}

KeyPrefetch::KeyPrefetch(std::size_t count, KeyMaker make, std::size_t workers,
                         std::size_t look_ahead)
    : make_(std::move(make)), look_ahead_(look_ahead), taken_(count), made_(count) {
    waiting_.reserve(count);
    // waiting_[i] belongs to made_[i]. The futures are taken before a worker starts, so the
    // workers touch only the promises.
    for (auto& promise : made_) waiting_.push_back(promise.get_future());
    open_up_to(0);
    try {
        workers_.reserve(workers);
        // Never more threads than files. If starting one throws, those already running stay in
        // `workers_` and carry on.
        for (std::size_t i = 0; i < workers && i < count; ++i) {
            workers_.emplace_back([this] { work(); });
        }
    } catch (...) {
        // Fewer workers, or none: the files then derive their own keys in turn.
    }
}

KeyPrefetch::~KeyPrefetch() { stop(); }

void KeyPrefetch::stop() {
    stopped_ = true;
    // Comes before the joins: a worker leaves its loop only when the queue hands it nothing.
    to_make_.stop();
    for (std::thread& worker : workers_) {
        // Lets stop() be called again, as the destructor does after an explicit stop; joining a
        // thread twice would throw.
        if (worker.joinable()) worker.join();
    }
}

void KeyPrefetch::open_up_to(std::size_t index) {
    // With 4 workers the look-ahead is 9, so the constructor opens files 0 to 9 and take(3)
    // extends that to 12. `opened_` only grows, so a take for an earlier file opens nothing twice.
    const std::size_t end = std::min(made_.size(), index + look_ahead_ + 1);
    for (; opened_ < end; ++opened_) (void)to_make_.push(opened_);
}

MadeAhead KeyPrefetch::take(std::size_t index) {
    const std::optional<PreparedKey> none;
    {
        const std::lock_guard lock(taking_);
        if (index < taken_.size()) {
            CLOAKWING_EXPECTS(!taken_[index], "KeyPrefetch::take: each index once");
            taken_[index] = true;
        }
        if (stopped_ || workers_.empty() || index >= made_.size()) return none;
        open_up_to(index);
    }
    // Waits outside the lock; otherwise one slow key would keep other threads from asking for
    // theirs and from opening more files.
    return waiting_[index].get();
}

// The queue hands out files in list order, so the ones a worker takes together follow each
// other.
void KeyPrefetch::work() {
    for (;;) {
        const std::vector<std::size_t> files = to_make_.pop_up_to(kFilesPerTurn);
        if (files.empty()) return;
        // The maker is told only the first index and a count, so a gap would give keys to the
        // wrong files. For files 4 and 5, 5 - 4 + 1 is 2, as it must be.
        CLOAKWING_EXPECTS(files.back() - files.front() + 1 == files.size(),
                          "KeyPrefetch: files taken together follow each other");
        std::vector<MadeAhead> made = make_guarded(files.front(), files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            made_[files[i]].set_value(std::move(made[i]));
            to_make_.done_with_one();
        }
    }
}

// A worker must not throw: that would end the program. What it throws, or a maker that gives
// the wrong number of keys, is the failure of the files it was making.
std::vector<MadeAhead> KeyPrefetch::make_guarded(std::size_t first, std::size_t count) const {
    try {
        std::vector<MadeAhead> made = make_(first, count);
        // work() reads one result per file, so a shorter list would be read past its end. The
        // throw lands in the catch below and becomes the failure of these files.
        if (made.size() != count) throw std::length_error("keys for other files than asked");
        return made;
    } catch (...) {
        return std::vector<MadeAhead>(count, MadeAhead(failure_of_current_exception()));
    }
}

}  // namespace cloakwing
