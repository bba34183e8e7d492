#include "core/file_operations.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/base/batch_worker.h"
#include "core/base/digest.h"
#include "core/base/random.h"
#include "core/base/secret_bytes.h"
#include "core/fernet/fernet.h"
#include "core/files/chunk_reader.h"
#include "core/files/file_io.h"
#include "core/files/file_names.h"
#include "core/files/name_length.h"
#include "core/keys/key_derivation.h"

namespace cloakwing {

namespace fs = std::filesystem;

namespace {

// Files are read in chunks this large: half a megabyte measured faster than a whole one.
constexpr std::size_t kChunk = 512 * 1024;
constexpr std::size_t kSmallestChunk = 4096;

// From this size on, a file's work uses both cores; below it, starting threads costs more
// than it saves.
constexpr std::uint64_t kTwoCoresFrom = std::uint64_t{4} << 20;

Cores cores_for(std::uint64_t input_size) {
    return input_size >= kTwoCoresFrom ? Cores::two : Cores::one;
}

// The key made ahead when it was made for this very salt, otherwise one derived now.
Result<FernetKey> key_for(std::string_view password_utf8, std::span<const std::uint8_t> salt,
                          std::optional<PreparedKey> made_ahead) {
    if (made_ahead && made_ahead->is_for(salt)) return FernetKey(std::move(made_ahead->key));
    auto key = derive_key_bytes(password_utf8, salt);
    if (!key) return key.failure();
    return FernetKey(std::move(key).value());
}

bool keep_going(const ProgressFn& progress, std::uint64_t done, std::uint64_t total) {
    return !progress || progress(done, total);
}

// Streams every chunk of `input` through `step`, which writes what it makes to the output.
template <class Step>
Status pump(InputFile& input, std::uint64_t done, Cores reading, const ProgressFn& progress,
            Step step) {
    // A small file needs buffers no larger than itself, not half a megabyte zeroed and wiped.
    const std::uint64_t rest = input.size() > done ? input.size() - done : 0;
    ChunkReader reader(
        input,
        static_cast<std::size_t>(std::clamp<std::uint64_t>(rest + 1, kSmallestChunk, kChunk)),
        reading);
    for (;;) {
        if (!keep_going(progress, done, input.size())) return Failure::cancelled();
        auto chunk = reader.next();
        if (!chunk) return chunk.failure();
        if (chunk.value().empty()) return success();
        done += chunk.value().size();
        if (auto status = step(chunk.value()); !status) return status;
    }
}

std::string_view as_chars(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool verifying(const Verification& verification) {
    return verification.read_back == ReadBack::verify;
}

void tell_start(const Verification& verification) {
    if (verification.starting) verification.starting();
}

// Waits for the output's turn to take its name; cancelled when it is not to have one.
Status turn_to_commit(const CommitTurn& turn) {
    if (turn && !turn()) return Failure::cancelled();
    return success();
}

// What passes while an output is made, kept as a digest when the output is to be proven.
struct Proof {
    DigestKey key{};
    std::optional<ContentDigest> digest;

    void update(std::span<const std::uint8_t> bytes) {
        if (digest) digest->update(bytes);
    }
};

Result<Proof> proof_for(const Verification& verification) {
    Proof proof;
    if (!verifying(verification)) return proof;
    auto key = new_digest_key();
    if (!key) return key.failure();
    proof.key = key.value();
    proof.digest.emplace(proof.key);
    return proof;
}

// Reads the encrypted output back as a decryption would, writing nothing: the salt must be the
// one written, the token's HMAC must hold, and its plaintext must be the bytes that were read.
Status prove_encrypted(OutputFile& output, const FernetKey& key, std::span<const std::uint8_t> salt,
                       Proof& read, const ProgressFn& progress, Cores cores) {
    ContentDigest decrypted(read.key);
    auto decoder = FernetDecoder::start(
        key,
        [&decrypted](std::span<const std::uint8_t> plaintext) {
            decrypted.update(plaintext);
            return success();
        },
        cores);
    if (!decoder) return decoder.failure();
    std::size_t salt_seen = 0;
    bool salt_matches = true;
    const Status status = output.read_back(
        [&](std::span<const std::uint8_t> bytes) {
            const std::size_t in_salt = std::min(bytes.size(), salt.size() - salt_seen);
            salt_matches = salt_matches && std::equal(bytes.begin(), bytes.begin() + in_salt,
                                                      salt.begin() + salt_seen);
            salt_seen += in_salt;
            return decoder.value().update(as_chars(bytes.subspan(in_salt)));
        },
        progress);
    if (!status && status.failure().kind == Failure::Kind::cancelled) return status;
    if (!status || !salt_matches || salt_seen != salt.size() || !decoder.value().finish() ||
        decrypted.finish() != read.digest->finish()) {
        return Failure::io("the encrypted file did not read back correctly");
    }
    return success();
}

// Reads the decrypted output back: it must hold exactly the plaintext that was written.
Status prove_decrypted(OutputFile& output, Proof& written, const ProgressFn& progress) {
    ContentDigest read(written.key);
    const Status status = output.read_back(
        [&read](std::span<const std::uint8_t> bytes) {
            read.update(bytes);
            return success();
        },
        progress);
    if (!status && status.failure().kind == Failure::Kind::cancelled) return status;
    if (!status || read.finish() != written.digest->finish()) {
        return Failure::io("the decrypted file did not read back correctly");
    }
    return success();
}

Result<CommittedFile> encrypt_into(const fs::path& file_path, std::string_view password_utf8,
                                   const fs::path& output_folder, const ProgressFn& progress,
                                   std::optional<PreparedKey> made_ahead,
                                   const Verification& verification, const CommitTurn& turn) {
    // Opened first, so a missing or irregular input is refused before the costly key.
    auto input = InputFile::open(file_path);
    if (!input) return input.failure();
    const std::string wanted_name = name_of(file_path) + std::string(kEncryptedSuffix);
    if (auto fits = check_output_name(output_folder, wanted_name); !fits) return fits.failure();
    // A salt is random and belongs to no file, so one made ahead serves as well as a new one.
    auto salted = made_ahead ? Result<PreparedKey>(std::move(*made_ahead))
                             : prepare_key_to_encrypt(password_utf8);
    if (!salted) return salted.failure();
    FernetKey key(std::move(salted.value().key));
    auto output = OutputFile::create_in(output_folder);
    if (!output) return output.failure();

    auto iv = random_iv();
    if (!iv) return iv.failure();
    if (auto status = output.value().write(salted.value().salt); !status) return status.failure();
    const Cores cores = cores_for(input.value().size());
    // With two cores, the encoder writes the text from its own thread until finish returns.
    auto encoder = FernetEncoder::start(
        key, iv.value(), current_unix_time(),
        [&output](std::string_view text) { return output.value().write(text); }, cores);
    if (!encoder) return encoder.failure();
    // With two cores the file is also read ahead, beside the cipher.
    auto read = proof_for(verification);
    if (!read) return read.failure();
    auto status =
        pump(input.value(), 0, cores, progress, [&](std::span<const std::uint8_t> plaintext) {
            read.value().update(plaintext);
            return encoder.value().update(plaintext);
        });
    if (!status) return status.failure();
    if (auto finished = encoder.value().finish(); !finished) return finished.failure();
    if (verifying(verification)) {
        tell_start(verification);
        if (auto proven = prove_encrypted(output.value(), key, salted.value().salt, read.value(),
                                          progress, cores);
            !proven) {
            return proven.failure();
        }
    }
    if (auto status = turn_to_commit(turn); !status) return status.failure();
    // The encrypted file is no more readable than its source.
    return output.value().commit(wanted_name, input.value().permissions());
}

Result<std::string> plain_name_of(const fs::path& encrypted_path) {
    const std::string name = name_of(encrypted_path);
    if (!is_encrypted_file_name(name)) {
        return Failure::io("not an encrypted file name: " + name);
    }
    return name.substr(0, name.size() - kEncryptedSuffix.size());
}

fs::path folder_of(const fs::path& path) {
    return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// Reads the salt, derives the key and streams the token through the decoder into `output`.
// The plaintext stays in the temporary file until the HMAC and the padding have been checked.
Status decrypt_into(InputFile& input, std::string_view password_utf8, OutputFile& output,
                    const ProgressFn& progress, std::optional<PreparedKey> made_ahead,
                    const Verification& verification) {
    // A file shorter than a salt gives a short salt and an empty token, which fails below.
    std::vector<std::uint8_t> salt(kSaltLength);
    auto salt_length = input.read(salt);
    if (!salt_length) return salt_length.failure();
    salt.resize(salt_length.value());

    auto key = key_for(password_utf8, salt, std::move(made_ahead));
    if (!key) return key.failure();
    // A failed write (a full disk) does not end the decoding: the rest is read and signed,
    // writing nothing more, since a wrong password's garbage fills a disk just as well and
    // only the HMAC tells which of the two it was.
    std::optional<Failure> write_failure;
    auto written = proof_for(verification);
    if (!written) return written.failure();
    const auto write = [&](std::span<const std::uint8_t> plaintext) {
        if (write_failure) return success();
        written.value().update(plaintext);
        if (auto put = output.write(plaintext); !put) write_failure = put.failure();
        return success();
    };
    const Cores cores = cores_for(input.size());
    // With two cores the plaintext is written from a thread of its own, so this one decodes
    // and decrypts while that one writes and the decoder's signs; declared before the decoder,
    // so it outlives every batch the decoder hands it.
    std::optional<BatchWorker<SecretBatch>> writer;
    SecretBatch pending;
    // On two cores a third thread only takes turns with the other two, and measured slower.
    constexpr std::size_t kCoresForAWriter = 3;
    if (cores == Cores::two && usable_cores() >= kCoresForAWriter) {
        writer.emplace([&write](const SecretBatch& batch) { return write(batch); });
    }
    auto decoder = FernetDecoder::start(
        key.value(),
        [&](std::span<const std::uint8_t> plaintext) {
            if (!writer) return write(plaintext);
            pending.assign(plaintext.begin(), plaintext.end());
            return writer->hand_over(pending);
        },
        cores);
    if (!decoder) return decoder.failure();
    // Decoding leaves its core time to read: reading ahead on a third thread only slowed it.
    auto status = pump(
        input, salt.size(), Cores::one, progress,
        [&](std::span<const std::uint8_t> text) { return decoder.value().update(as_chars(text)); });
    if (!status) return status;
    if (auto finished = decoder.value().finish(); !finished) return finished;
    if (writer) {
        if (auto all_written = writer->finish(); !all_written) return all_written;
    }
    if (write_failure) return *write_failure;
    if (!verifying(verification)) return success();
    tell_start(verification);
    return prove_decrypted(output, written.value(), progress);
}

Result<OutputFile> output_in(const fs::path& folder, const fs::path& input_path,
                             WhenFolderRefuses when_refused, std::optional<Failure>& refusal) {
    auto output = OutputFile::create_in(folder);
    if (output || when_refused == WhenFolderRefuses::fail) return output;
    refusal = output.failure();
    // The folder of the file the user named: followed through a link as it was named.
    return OutputFile::create_in(folder_of(input_path), FinalLink::follow);
}

struct DecryptedFile : CommittedFile {
    // Set when the file went beside the ".enc" file: why `folder` did not take it.
    std::optional<Failure> move_failure;
};

Result<DecryptedFile> decrypt_into_folder(const fs::path& file_path, std::string_view password_utf8,
                                          const fs::path& folder, const ProgressFn& progress,
                                          WhenFolderRefuses when_refused,
                                          std::optional<PreparedKey> made_ahead,
                                          const Verification& verification,
                                          const CommitTurn& turn) {
    auto plain_name = plain_name_of(file_path);
    if (!plain_name) return plain_name.failure();
    auto input = InputFile::open(file_path);
    if (!input) return input.failure();

    std::optional<Failure> refusal;
    auto output = output_in(folder, file_path, when_refused, refusal);
    if (!output) return output.failure();
    const fs::path& where = refusal ? folder_of(file_path) : folder;
    if (auto fits = check_output_name(where, plain_name.value()); !fits) return fits.failure();
    if (auto status = decrypt_into(input.value(), password_utf8, output.value(), progress,
                                   std::move(made_ahead), verification);
        !status) {
        return status.failure();
    }
    if (auto status = turn_to_commit(turn); !status) return status.failure();
    // The plain file is no more readable than the encrypted one it came from.
    auto written = output.value().commit(plain_name.value(), input.value().permissions());
    if (!written) return written.failure();
    return DecryptedFile{std::move(written).value(), std::move(refusal)};
}

FileOutcome::Kind kind_of(const Failure& failure) {
    switch (failure.kind) {
        case Failure::Kind::invalid_token:
            return FileOutcome::Kind::wrong_password_or_damaged;
        case Failure::Kind::cancelled:
            return FileOutcome::Kind::cancelled;
        case Failure::Kind::io:
            return failure.not_a_file ? FileOutcome::Kind::not_a_file : FileOutcome::Kind::failed;
        case Failure::Kind::internal:
            break;
    }
    return FileOutcome::Kind::failed;
}

}  // namespace

FileOutcome::FileOutcome(const Failure& failure)
    : kind(kind_of(failure)), reason(failure.text), what_is_there(failure.what_is_there) {}

FileOutcome encrypt_file(const fs::path& file_path, std::string_view password_utf8,
                         const fs::path& output_folder, const ProgressFn& progress,
                         MadeAhead made_ahead, const Verification& verification,
                         const CommitTurn& turn) {
    if (!made_ahead) return FileOutcome(made_ahead.failure());
    auto encrypted = encrypt_into(file_path, password_utf8, output_folder, progress,
                                  std::move(made_ahead).value(), verification, turn);
    if (!encrypted) return FileOutcome(encrypted.failure());
    CommittedFile& file = encrypted.value();
    return {FileOutcome::Kind::written, std::move(file.path), {}, std::move(file.mark_left)};
}

FileOutcome decrypt_file(const fs::path& file_path, std::string_view password_utf8,
                         const fs::path& folder, WhenFolderRefuses when_refused,
                         const ProgressFn& progress, MadeAhead made_ahead,
                         const Verification& verification, const CommitTurn& turn) {
    if (!made_ahead) return FileOutcome(made_ahead.failure());
    if (!is_encrypted_file_name(name_of(file_path))) {
        return {FileOutcome::Kind::not_encrypted_name, {}, "not an encrypted file name"};
    }
    auto decrypted = decrypt_into_folder(file_path, password_utf8, folder, progress, when_refused,
                                         std::move(made_ahead).value(), verification, turn);
    if (!decrypted) return FileOutcome(decrypted.failure());
    DecryptedFile& file = decrypted.value();
    if (file.move_failure) {
        return {FileOutcome::Kind::written_beside, std::move(file.path), file.move_failure->text,
                std::move(file.mark_left)};
    }
    return {FileOutcome::Kind::written, std::move(file.path), {}, std::move(file.mark_left)};
}

}  // namespace cloakwing
