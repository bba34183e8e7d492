#include "core/batch/batch.h"

#include "core/base/exception_guard.h"
#include "core/base/secret_bytes.h"
#include "core/batch/key_prefetch.h"

namespace cloakwing {

namespace fs = std::filesystem;

namespace {

KeyMaker key_maker_for(const BatchRequest& request, std::string_view password_utf8) {
    if (request.direction == Direction::encrypt) return encryption_keys(password_utf8);
    return decryption_keys(password_utf8, request.files);
}

FileOutcome run_one(const BatchRequest& request, std::string_view password_utf8,
                    const fs::path& file, const ProgressFn& progress, MadeAhead made_ahead,
                    const Verification& verification) {
    if (request.direction == Direction::encrypt) {
        return encrypt_file(file, password_utf8, request.folder, progress, std::move(made_ahead),
                            verification);
    }
    return decrypt_file(file, password_utf8, request.folder, request.when_refused, progress,
                        std::move(made_ahead), verification);
}

}  // namespace

std::size_t run_batch(const BatchRequest& request, std::string_view password_utf8,
                      BatchSink& sink) {
    const SecretBytes password = secret_from(password_utf8);
    const std::size_t count = request.files.size();
    // Leaving stops and joins the workers, also when a Cancel ends the list early.
    KeyPrefetch keys(count, key_maker_for(request, as_text(password)));
    for (std::size_t index = 0; index < count; ++index) {
        const fs::path& file = request.files[index];
        if (!sink.starting(index, file)) return count - index;
        const std::optional<FileIdentity> before = identity_of(file);
        // The wait for a key made ahead happens inside the work, where the window does not
        // wait for it on its own thread.
        FileOutcome outcome = sink.run(index, file, [&](const ProgressFn& progress) {
            // Whatever the operation throws (memory running out, most likely) ends as this
            // file's failure: its temporary file is gone by then, and the next file goes on.
            const Verification verification{request.read_back,
                                            [&sink, index] { sink.verifying(index); }};
            return guarded([&] {
                return run_one(request, as_text(password), file, progress, keys.take(index),
                               verification);
            });
        });
        // The same before and after: what was read is what lies there now.
        const std::optional<FileIdentity> after = identity_of(file);
        const bool cancelled = outcome.kind == FileOutcome::Kind::cancelled;
        sink.finished({index, file, std::move(outcome), before == after ? after : std::nullopt});
        if (cancelled) return count - index;
    }
    return 0;
}

}  // namespace cloakwing
