#include "core/batch/batch.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "core/base/cores.h"
#include "core/base/exception_guard.h"
#include "core/base/secret_bytes.h"
#include "core/batch/key_prefetch.h"
#include "core/batch/list_order.h"

namespace cloakwing {

namespace fs = std::filesystem;

namespace {

// Beyond this many files at once a run no longer gets faster, only larger: each large file
// holds its own buffers and keeps about two cores busy.
constexpr std::size_t kMostFilesAtOnce = 8;

std::size_t files_at_once_for(const BatchRequest& request) {
    if (request.files_at_once > 0) return request.files_at_once;
    // One file per core: a large file's cipher and MAC each want a core, but a small file's
    // work is mostly waiting for its flush, so one per core keeps both kinds busy.
    constexpr std::size_t kFewest = 2;
    return std::clamp<std::size_t>(usable_cores(), kFewest, kMostFilesAtOnce);
}

KeyMaker key_maker_for(const BatchRequest& request, std::string_view password_utf8) {
    if (request.direction == Direction::encrypt) return encryption_keys(password_utf8);
    return decryption_keys(password_utf8, request.files);
}

FileOutcome run_one(const BatchRequest& request, std::string_view password_utf8,
                    const fs::path& file, const ProgressFn& progress, MadeAhead made_ahead,
                    const Verification& verification, const CommitTurn& turn) {
    if (request.direction == Direction::encrypt) {
        return encrypt_file(file, password_utf8, request.folder, progress, std::move(made_ahead),
                            verification, turn);
    }
    return decrypt_file(file, password_utf8, request.folder, request.when_refused, progress,
                        std::move(made_ahead), verification, turn);
}

// The threads that work on the files, each taking the next file of the list when it is free.
// A file keeps its thread until it is named or discarded, so no more files are under way than
// there are threads. Leaving stops the list and joins them.
class FileWorkers {
  public:
    FileWorkers(std::size_t count, ListOrder& order, std::function<void(std::size_t)> work_on)
        : count_(count), order_(order), work_on_(std::move(work_on)) {}
    FileWorkers(const FileWorkers&) = delete;
    FileWorkers& operator=(const FileWorkers&) = delete;
    ~FileWorkers() {
        order_.stop();
        for (std::thread& thread : threads_) thread.join();
    }

    void start(std::size_t threads) {
        try {
            for (std::size_t i = 0; i < threads && i < count_; ++i) {
                threads_.emplace_back([this] { work(); });
            }
        } catch (...) {
            // Fewer threads, or none: the presenting thread then works on files itself.
        }
    }
    bool none_started() const { return threads_.empty(); }

  private:
    void work() {
        for (;;) {
            const std::size_t index = next_++;
            if (index >= count_ || order_.stopped()) return;
            work_on_(index);
        }
    }

    const std::size_t count_;
    ListOrder& order_;
    std::function<void(std::size_t)> work_on_;
    std::atomic<std::size_t> next_{0};
    std::vector<std::thread> threads_;
};

}  // namespace

std::size_t run_batch(const BatchRequest& request, std::string_view password_utf8,
                      BatchSink& sink) {
    const SecretBytes password = secret_from(password_utf8);
    const std::size_t count = request.files.size();
    // Leaving stops and joins the workers, also when a Cancel ends the list early.
    KeyPrefetch keys(count, key_maker_for(request, as_text(password)));
    ListOrder order(count);
    std::vector<std::optional<FileIdentity>> before(count);
    // What happens to one file, on whichever thread works on it; its outcome goes to `order`.
    const auto work_on = [&](std::size_t index) {
        const fs::path& file = request.files[index];
        before[index] = identity_of(file);
        const ProgressFn progress = [&order, index](std::uint64_t done, std::uint64_t total) {
            return order.progressed(index, done, total);
        };
        const Verification verification{request.read_back,
                                        [&order, index] { order.verifying(index); }};
        const CommitTurn turn = [&order, index] { return order.wait_for_turn(index); };
        // Whatever the operation throws (memory running out, most likely) ends as this
        // file's failure: its temporary file is gone by then, and the next file goes on.
        order.finish(index, guarded([&] {
                         return run_one(request, as_text(password), file, progress,
                                        keys.take(index), verification, turn);
                     }));
    };
    FileWorkers workers(count, order, work_on);
    workers.start(files_at_once_for(request));

    for (std::size_t index = 0; index < count; ++index) {
        const fs::path& file = request.files[index];
        if (!sink.starting(index, file)) return count - index;
        // The wait for the file happens inside the work, where the window does not wait for
        // it on its own thread.
        FileOutcome outcome = sink.run(index, file, [&](const ProgressFn& progress) {
            const std::function<void()> verifying = [&sink, index] { sink.verifying(index); };
            // With no worker to do it, the file is worked on here, once its turn is open.
            std::function<void()> work_here;
            if (workers.none_started()) work_here = [&] { work_on(index); };
            return order.present(index, progress, verifying, work_here);
        });
        // The same before and after: what was read is what lies there now.
        const std::optional<FileIdentity> after = identity_of(file);
        const bool cancelled = outcome.kind == FileOutcome::Kind::cancelled;
        sink.finished(
            {index, file, std::move(outcome), before[index] == after ? after : std::nullopt});
        if (cancelled) return count - index;
    }
    return 0;
}

}  // namespace cloakwing
