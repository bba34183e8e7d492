#include "core/files/file_names.h"

namespace cloakwing {

std::string utf8_of(const std::filesystem::path& path) {
    const auto text = path.u8string();
    return {text.begin(), text.end()};
}

std::string name_of(const std::filesystem::path& path) { return utf8_of(path.filename()); }

std::filesystem::path path_from_utf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

bool is_encrypted_file_name(std::string_view name) {
    if (!name.ends_with(kEncryptedSuffix)) return false;
    // The plain name must be one a file can have: "..enc" would decrypt to ".".
    const std::string_view plain = name.substr(0, name.size() - kEncryptedSuffix.size());
    return !plain.empty() && plain != "." && plain != "..";
}

namespace {

bool is_utf8_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// `text` cut to at most `bytes` bytes without splitting a character.
std::string_view utf8_prefix(std::string_view text, std::size_t bytes) {
    if (bytes >= text.size()) return text;
    while (bytes > 0 && is_utf8_continuation(text[bytes])) --bytes;
    return text.substr(0, bytes);
}

}  // namespace

std::string numbered_name(std::string_view name, int number, std::size_t longest) {
    std::string_view tail;
    if (is_encrypted_file_name(name)) {
        tail = kEncryptedSuffix;
        name.remove_suffix(kEncryptedSuffix.size());
    }
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) dot = name.size();  // ".bashrc" has no extension
    std::string_view stem = name.substr(0, dot);
    const std::string_view extension = name.substr(dot);
    const std::string number_part = " (" + std::to_string(number) + ")";

    const std::size_t kept = number_part.size() + extension.size() + tail.size();
    // A stem cut to nothing would leave a name that says nothing; then the long one stands.
    if (longest != kAnyNameLength && kept < longest && stem.size() + kept > longest) {
        const std::string_view shorter = utf8_prefix(stem, longest - kept);
        if (!shorter.empty()) stem = shorter;
    }
    std::string result(stem);
    result += number_part;
    result += extension;
    result += tail;
    return result;
}

}  // namespace cloakwing
