#include "file_commands.h"

#include <cstdio>
#include <system_error>

#include "console.h"
#include "file_io.h"
#include "file_operations.h"
#include "interruption.h"
#include "output_folder.h"
#include "progress_line.h"

namespace cloakwing::cli {
namespace {

void print_failure(std::string_view prefix, std::string_view reason) {
    print_line(stderr, std::string(prefix) + " " + std::string(reason));
}

std::string reason_of(const Failure& failure) {
    // The core gives this kind no text: it cannot tell a wrong password from damage.
    if (failure.kind == Failure::Kind::invalid_token) return "wrong password or corrupted file";
    return failure.text;
}

// Draws the progress line, if there is one, and stops the work once Ctrl-C was pressed.
ProgressFn progress_for(ProgressLine* line) {
    return [line](std::uint64_t done, std::uint64_t total) {
        if (line != nullptr) line->update(done, total, ProgressLine::Clock::now());
        return caught_interruption() == 0;
    };
}

bool encrypt_one(const std::string& file, std::string_view password_utf8, const fs::path& folder) {
    const fs::path path(file);
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // Checked here, not left to the core: opening a FIFO or a terminal would block.
    if (status.type() == fs::file_type::not_found) {
        print_failure(kEncryptionErrorPrefix, "no such file: " + file);
        return false;
    }
    if (error) {
        print_failure(kEncryptionErrorPrefix, "cannot open " + file + ": " + error.message());
        return false;
    }
    if (!fs::is_regular_file(status)) {
        print_failure(kEncryptionErrorPrefix, "not a regular file: " + file);
        return false;
    }
    auto progress = progress_on_stderr(name_of(path));
    auto encrypted = try_encrypt_file(path, password_utf8, folder, progress_for(progress.get()));
    progress.reset();
    if (!encrypted) {
        print_failure(kEncryptionErrorPrefix, reason_of(encrypted.failure()));
        return false;
    }
    print_line(stdout, utf8_of(full_path(encrypted.value())));
    return true;
}

bool is_encrypted_file(const fs::path& path) {
    std::error_code error;
    return is_encrypted_file_name(name_of(path)) && fs::is_regular_file(path, error);
}

bool decrypt_one(const std::string& file, std::string_view password_utf8, const fs::path& folder) {
    const fs::path path(file);
    if (!is_encrypted_file(path)) {
        print_line(stderr, "Not an encrypted file: " + file);
        return false;
    }
    auto progress = progress_on_stderr(name_of(path));
    auto decrypted =
        try_decrypt_into_folder(path, password_utf8, folder, progress_for(progress.get()));
    progress.reset();
    if (!decrypted) {
        print_failure(kDecryptionErrorPrefix, reason_of(decrypted.failure()));
        return false;
    }
    // The plain file is there all the same, beside the ".enc" file; say where.
    if (const auto& move_failure = decrypted.value().move_failure) {
        print_line(stderr, "Error moving decrypted file: " + reason_of(*move_failure));
    }
    print_line(stdout, utf8_of(full_path(decrypted.value().path)));
    return true;
}

template <class One>
Outcome for_each_file(std::span<const std::string> files, One one) {
    bool all_done = true;
    for (const std::string& file : files) {
        if (caught_interruption() != 0) return Outcome::interrupted;
        all_done = one(file) && all_done;
    }
    if (caught_interruption() != 0) return Outcome::interrupted;
    return all_done ? Outcome::all_done : Outcome::some_failed;
}

}  // namespace

Outcome encrypt_files(std::span<const std::string> files, std::string_view password_utf8,
                      const fs::path& folder) {
    return for_each_file(
        files, [&](const std::string& file) { return encrypt_one(file, password_utf8, folder); });
}

Outcome decrypt_files(std::span<const std::string> files, std::string_view password_utf8,
                      const fs::path& folder) {
    return for_each_file(
        files, [&](const std::string& file) { return decrypt_one(file, password_utf8, folder); });
}

}  // namespace cloakwing::cli
