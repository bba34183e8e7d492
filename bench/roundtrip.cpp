// cloakwing-roundtrip FILE
//
// Encrypts FILE into a fresh folder under the system's temporary folder ($TMPDIR or /tmp),
// decrypts it there, checks that the result equals FILE, prints the times and removes the
// folder. The password is the first line of standard input. Made for measuring peak memory:
//
//   head -c 2G /dev/urandom > /tmp/big.bin
//   echo 'Abcdefg!' | /usr/bin/time -v build-bench/cloakwing-roundtrip /tmp/big.bin
//
// and reading "Maximum resident set size".
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "core/file_operations.h"

namespace fs = std::filesystem;

namespace {

bool same_contents(const fs::path& a, const fs::path& b) {
    if (fs::file_size(a) != fs::file_size(b)) return false;
    std::ifstream in_a(a, std::ios::binary);
    std::ifstream in_b(b, std::ios::binary);
    std::vector<char> block_a(std::size_t{1} << 20);
    std::vector<char> block_b(block_a.size());
    while (in_a && in_b) {
        in_a.read(block_a.data(), static_cast<std::streamsize>(block_a.size()));
        in_b.read(block_b.data(), static_cast<std::streamsize>(block_b.size()));
        if (in_a.gcount() != in_b.gcount() ||
            !std::equal(block_a.begin(), block_a.begin() + in_a.gcount(), block_b.begin())) {
            return false;
        }
    }
    return in_a.eof() && in_b.eof();
}

template <class Work>
double seconds_for(Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void report(const char* what, std::uintmax_t bytes, double seconds) {
    std::printf("%s %ju bytes in %.2f s (%.0f MiB/s)\n", what, bytes, seconds,
                static_cast<double>(bytes) / (1 << 20) / seconds);
}

int run(const fs::path& input, const std::string& password, const fs::path& folder) {
    const fs::path copy = folder / input.filename();
    std::optional<fs::path> encrypted;
    const double encrypt_seconds = seconds_for([&] {
        auto result = cloakwing::encrypt_file(input, password, folder);
        if (result.succeeded())
            encrypted = result.written;
        else
            std::fprintf(stderr, "encryption failed: %s\n", result.reason.c_str());
    });
    if (!encrypted) return 1;
    report("encrypted", fs::file_size(input), encrypt_seconds);

    std::optional<fs::path> decrypted;
    const double decrypt_seconds = seconds_for([&] {
        auto result = cloakwing::decrypt_file(*encrypted, password, folder);
        if (result.succeeded())
            decrypted = result.written;
        else
            std::fprintf(stderr, "decryption failed: %s\n", result.reason.c_str());
    });
    if (!decrypted) return 1;
    report("decrypted", fs::file_size(*decrypted), decrypt_seconds);

    if (*decrypted != copy || !same_contents(input, *decrypted)) {
        std::fprintf(stderr, "the decrypted file differs from %s\n", input.c_str());
        return 1;
    }
    std::printf("identical\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE   (password on the first line of standard input)\n",
                     argv[0]);
        return 2;
    }
    std::string password;
    std::getline(std::cin, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();

    std::string pattern = (fs::temp_directory_path() / "cloakwing-roundtrip-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("cannot create a temporary folder");
        return 1;
    }
    const int status = run(argv[1], password, pattern);
    std::error_code ignored;
    fs::remove_all(pattern, ignored);
    return status;
}
