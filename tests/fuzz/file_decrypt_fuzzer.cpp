// Decrypting an arbitrary file with the programs' own per-file step: it succeeds exactly when
// the file is a salt and a real token for the key, writes exactly that token's plaintext under
// the plain name, and on failure leaves nothing behind in either folder.
//
// The key is derived once and handed to the step as the key made ahead for whatever salt the
// file has, as the programs hand over keys derived on other threads; the step trusts a key
// made for the file's salt as it is. So each input costs the token and file work only, and
// the fuzzer runs thousands of inputs a second instead of one per 22 ms derivation.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/fernet/fernet.h"
#include "core/file_operations.h"
#include "core/keys/key_derivation.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_key.h"
#include "tests/support/test_files.h"

namespace cloakwing::fuzz {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::string_view kEncryptedName = "x.enc";
constexpr std::string_view kPlainName = "x";

namespace fs = std::filesystem;
using testing_support::listing;
using testing_support::read_file;
using testing_support::ScratchFolder;
using testing_support::write_file;

// A folder only this process knows, so parallel jobs never share files; in memory where the
// machine lets us write to /dev/shm, so the thousands of writes never reach a disk.
std::unique_ptr<ScratchFolder> private_folder() {
    try {
        return std::make_unique<ScratchFolder>("/dev/shm");
    } catch (const std::exception&) {
        return std::make_unique<ScratchFolder>();
    }
}

// The input folder and the output folder, removed with their contents when the run ends.
struct Folders {
    std::unique_ptr<ScratchFolder> scratch = private_folder();
    fs::path input = scratch->path() / "in";
    fs::path output = scratch->path() / "out";
    Folders() {
        fs::create_directory(input);
        fs::create_directory(output);
    }
};

Folders& folders() {
    static Folders made;
    return made;
}

// The key made ahead for `file`: the one key, for the file's own salt.
PreparedKey made_ahead_for(std::span<const std::uint8_t> file) {
    PreparedKey made{kFuzzFileSalt, file_key().key};
    if (file.size() >= kSaltLength) std::copy_n(file.begin(), kSaltLength, made.salt.begin());
    return made;
}

// What a correct program makes of the file: the salt, then the whole rest as token text.
std::optional<Bytes> expected_plaintext(std::span<const std::uint8_t> file) {
    if (file.size() <= kSaltLength) return std::nullopt;  // no token at all
    static const Fernet fernet{FernetKey(file_key().key)};
    const auto token = file.subspan(kSaltLength);
    auto plaintext = fernet.decrypt({reinterpret_cast<const char*>(token.data()), token.size()});
    if (!plaintext) return std::nullopt;
    return std::move(plaintext).value();
}

}  // namespace
}  // namespace cloakwing::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cloakwing;
    using namespace cloakwing::fuzz;
    const std::span<const std::uint8_t> file(data, size);
    // No key made ahead can be for a salt cut short, so the step would derive one (22 ms)
    // before the empty token fails; the file tests cover such files.
    if (file.size() < kSaltLength) return 0;
    const Folders& where = folders();
    const fs::path encrypted = where.input / kEncryptedName;
    write_file(encrypted, file);

    const auto expected = expected_plaintext(file);
    // The window's choice of the two: the folder always takes the file here, so nothing may
    // go beside the input.
    const FileOutcome outcome =
        decrypt_file(encrypted, kFuzzPassword, where.output, WhenFolderRefuses::write_beside_input,
                     {}, made_ahead_for(file));

    require(listing(where.input) == std::set<std::string>{std::string(kEncryptedName)},
            "nothing but the input is left beside it");
    if (!outcome.succeeded()) {
        require(!expected, "a real token for the password decrypts");
        require(outcome.kind == FileOutcome::Kind::wrong_password_or_damaged,
                "a bad file is reported as a wrong password or damage, nothing else");
        require(listing(where.output).empty(), "a failed decryption leaves nothing behind");
    } else {
        require(expected.has_value(), "only a real token for the password decrypts");
        require(outcome.kind == FileOutcome::Kind::written &&
                    outcome.written == where.output / kPlainName,
                "the plaintext goes into the folder under the plain name");
        require(listing(where.output) == std::set<std::string>{std::string(kPlainName)},
                "the plaintext is the only file written");
        require(
            read_file(outcome.written) ==
                std::string_view(reinterpret_cast<const char*>(expected->data()), expected->size()),
            "the file holds the token's plaintext");
        fs::remove(outcome.written);
    }
    fs::remove(encrypted);
    return 0;
}
