/*
 * Runs one file's encryption or decryption and turns the result into a FileOutcome, so failures
 * reach the caller as a kind and a reason. A failure passes through kind_of for its first kind,
 * then outcome_of checks the input on disk to refine it. Successes carry the path of the new file.
 */
#include "core/file_step.h"

#include <system_error>

#include "core/files/file_names.h"

namespace cloakwing {
namespace {

namespace fs = std::filesystem;

// The error_code overload does not throw: a missing path, a folder or a failed lookup all give
// false. Links are followed, so a link to a regular file counts as one.
bool is_existing_file(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

FileOutcome::Kind kind_of(const Failure& failure) {
    switch (failure.kind) {
        case Failure::Kind::invalid_token: return FileOutcome::Kind::wrong_password_or_damaged;
        case Failure::Kind::cancelled: return FileOutcome::Kind::cancelled;
        // Both end as failed, the one kind that outcome_of may still change.
        case Failure::Kind::io:
        case Failure::Kind::internal: break;
    }
    return FileOutcome::Kind::failed;
}

FileOutcome outcome_of(const Failure& failure, const fs::path& input) {
    FileOutcome outcome(failure);
    // The input is opened before anything else, so a refusal to open it is told apart from
    // later failures here, after the fact, without a check beforehand that could go stale.
    if (outcome.kind == FileOutcome::Kind::failed && !is_existing_file(input)) {
        // The reason keeps the failure's own text; a cancelled or invalid_token failure never gets
        // here, even if the input has vanished.
        outcome.kind = FileOutcome::Kind::not_a_file;
    }
    return outcome;
}

}  // namespace

FileOutcome::FileOutcome(const Failure& failure) : kind(kind_of(failure)), reason(failure.text) {}

FileOutcome encrypt_one_file(const fs::path& input, std::string_view password_utf8,
                             const fs::path& folder, const ProgressFn& progress,
                             std::optional<PreparedKey> made_ahead) {
    auto encrypted =
        try_encrypt_file(input, password_utf8, folder, progress, std::move(made_ahead));
    if (!encrypted) return outcome_of(encrypted.failure(), input);
    return {FileOutcome::Kind::written, std::move(encrypted).value(), {}};
}

FileOutcome decrypt_one_file(const fs::path& input, std::string_view password_utf8,
                             const fs::path& folder, WhenFolderRefuses when_refused,
                             const ProgressFn& progress, std::optional<PreparedKey> made_ahead) {
    // Checked before the disk is touched, so a missing "notes.txt" gives not_encrypted_name, not
    // not_a_file.
    if (!is_encrypted_file_name(name_of(input))) {
        return {FileOutcome::Kind::not_encrypted_name, {}, "not an encrypted file name"};
    }
    auto decrypted = try_decrypt_into_folder(input, password_utf8, folder, progress, when_refused,
                                             std::move(made_ahead));
    if (!decrypted) return outcome_of(decrypted.failure(), input);
    DecryptedFile& file = decrypted.value();
    // Still a success: the plaintext was written, and the reason says why the folder did not take
    // it.
    if (file.move_failure) {
        return {FileOutcome::Kind::written_beside, std::move(file.path), file.move_failure->text};
    }
    return {FileOutcome::Kind::written, std::move(file.path), {}};
}

}  // namespace cloakwing
