#pragma once
// File access for the file operations: reading in chunks, and writing through a temporary
// file that only takes its final name once it is complete and on stable storage. An existing
// file is never overwritten; a numbered free name is taken instead.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "result.h"

namespace cloakwing {

namespace fs = std::filesystem;

// A regular file only: folders, FIFOs and devices are refused when opened.
class InputFile {
  public:
    static Result<InputFile> open(const fs::path& path);
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&&) = delete;
    ~InputFile();

    // Fills as much of `buffer` as the file still has; 0 at the end.
    Result<std::size_t> read(std::span<std::uint8_t> buffer);
    std::uint64_t size() const { return size_; }

  private:
    InputFile(int fd, fs::path path, std::uint64_t size)
        : fd_(fd), path_(std::move(path)), size_(size) {}
    int fd_;
    fs::path path_;
    std::uint64_t size_;
};

class OutputFile {
  public:
    // A new, hidden temporary file in `folder`.
    static Result<OutputFile> create_in(const fs::path& folder);
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    // Removes the temporary file unless it was committed.
    ~OutputFile();

    Status write(std::span<const std::uint8_t> bytes);
    Status write(std::string_view text);
    // Flushes the file to stable storage, gives it `wanted_name` in its folder or, when that
    // is taken, the first free numbered form of it, and flushes the folder. Returns the path.
    Result<fs::path> commit(std::string_view wanted_name);

  private:
    OutputFile(int fd, fs::path folder, fs::path temp_path)
        : fd_(fd), folder_(std::move(folder)), temp_path_(std::move(temp_path)) {}
    int fd_;
    fs::path folder_;
    fs::path temp_path_;
};

// "report.pdf", 2 -> "report (2).pdf"; "report.pdf.enc", 2 -> "report (2).pdf.enc".
// The number goes before the last extension of the name, not counting a final ".enc".
std::string numbered_name(std::string_view name, int number);

// A path, or its final component, as UTF-8 text, and back.
std::string utf8_of(const fs::path& path);
std::string name_of(const fs::path& path);
fs::path path_from_utf8(std::string_view utf8);

// An encrypted file's name is its plain name with ".enc" added; ".enc" alone names nothing.
inline constexpr std::string_view kEncryptedSuffix = ".enc";
bool is_encrypted_file_name(std::string_view name);

}  // namespace cloakwing
