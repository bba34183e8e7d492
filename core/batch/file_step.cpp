/*
 * Runs one file through encryption or decryption and turns whatever comes back into a FileOutcome.
 * Both directions first look at the key made ahead, then call the operation, and pass a Failure
 * from either through the same constructor, where kind_of picks the outcome's kind. No state is
 * shared between calls.
 */
#include "core/batch/file_step.h"

#include "core/files/file_names.h"

namespace cloakwing {
namespace {

namespace fs = std::filesystem;

FileOutcome::Kind kind_of(const Failure& failure) {
    switch (failure.kind) {
        case Failure::Kind::invalid_token:
            return FileOutcome::Kind::wrong_password_or_damaged;
        case Failure::Kind::cancelled:
            return FileOutcome::Kind::cancelled;
        case Failure::Kind::io:
            return failure.not_a_file ? FileOutcome::Kind::not_a_file : FileOutcome::Kind::failed;
        // Leaves the switch for the plain `failed` below. With no default label, compilers that
        // check enum switches can point out a Failure kind added later.
        case Failure::Kind::internal:
            break;
    }
    return FileOutcome::Kind::failed;
}

}  // namespace

FileOutcome::FileOutcome(const Failure& failure)
    : kind(kind_of(failure)), reason(failure.text), what_is_there(failure.what_is_there) {}

FileOutcome encrypt_one_file(const fs::path& input, std::string_view password_utf8,
                             const fs::path& folder, const ProgressFn& progress,
                             MadeAhead made_ahead) {
    // Only a failure ends the file here. An empty optional is a success without a key and goes on
    // to the operation.
    if (!made_ahead) return FileOutcome(made_ahead.failure());
    auto encrypted =
        try_encrypt_file(input, password_utf8, folder, progress, std::move(made_ahead).value());
    if (!encrypted) return FileOutcome(encrypted.failure());
    return {FileOutcome::Kind::written, std::move(encrypted).value(), {}};
}

FileOutcome decrypt_one_file(const fs::path& input, std::string_view password_utf8,
                             const fs::path& folder, WhenFolderRefuses when_refused,
                             const ProgressFn& progress, MadeAhead made_ahead) {
    if (!made_ahead) return FileOutcome(made_ahead.failure());
    // Checked before the operation runs, so a file with another name is never handed to it. A
    // failure from the key made ahead still takes precedence over this outcome.
    if (!is_encrypted_file_name(name_of(input))) {
        return {FileOutcome::Kind::not_encrypted_name, {}, "not an encrypted file name"};
    }
    auto decrypted = try_decrypt_into_folder(input, password_utf8, folder, progress, when_refused,
                                             std::move(made_ahead).value());
    if (!decrypted) return FileOutcome(decrypted.failure());
    DecryptedFile& file = decrypted.value();
    // The decryption itself succeeded, so this counts as written: the path says where the file is,
    // and the failure's text becomes the reason.
    if (file.move_failure) {
        return {FileOutcome::Kind::written_beside, std::move(file.path), file.move_failure->text};
    }
    return {FileOutcome::Kind::written, std::move(file.path), {}};
}

}  // namespace cloakwing
