#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <string_view>

#include "cli/commands/wildcards.h"
#include "core/files/file_names.h"

namespace cloakwing::cli {
namespace {

namespace fs = std::filesystem;

// Where the last part of a word starts: after its last separator, or after a drive ("C:*.enc").
std::size_t last_part_at(std::wstring_view word) {
    const std::size_t separator = word.find_last_of(L"\\/");
    if (separator != std::wstring_view::npos) return separator + 1;
    return word.size() >= 2 && word[1] == L':' ? 2 : 0;
}

wchar_t folded(wchar_t c) { return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c))); }

// * any run of characters, ? any one, the rest itself without regard to case. The system's
// search matches the short 8.3 names too ("*.enc" finding "notes.encrypted" as NOTES~1.ENC),
// so every name it finds is matched again here against its long form.
bool matches(std::wstring_view pattern, std::wstring_view name) {
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = std::wstring_view::npos;
    std::size_t resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == L'?' || folded(pattern[p]) == folded(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == L'*') {
            star = p++;
            resume = n;
        } else if (star != std::wstring_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') ++p;
    return p == pattern.size();
}

bool before(const std::wstring& a, const std::wstring& b) {
    constexpr BOOL kIgnoreCase = TRUE;
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), kIgnoreCase) == CSTR_LESS_THAN;
}

// The names in the pattern's folder that match its last part, sorted.
std::vector<std::wstring> matching_names(const std::wstring& word, std::size_t last_part) {
    const std::wstring_view pattern = std::wstring_view(word).substr(last_part);
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(word.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    constexpr DWORD kLeftOut =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    do {
        if ((found.dwFileAttributes & kLeftOut) == 0 && matches(pattern, found.cFileName)) {
            names.emplace_back(found.cFileName);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end(), before);
    return names;
}

}  // namespace

ExpandedFiles expand_wildcards(std::span<const std::string> words) {
    ExpandedFiles expanded;
    for (const std::string& word : words) {
        const std::wstring wide = path_from_utf8(word).native();
        const std::size_t last_part = last_part_at(wide);
        if (wide.find_first_of(L"*?", last_part) == std::wstring::npos) {
            expanded.files.push_back(word);
            continue;
        }
        const std::vector<std::wstring> names = matching_names(wide, last_part);
        if (names.empty()) expanded.unmatched.push_back(word);
        // The folder as typed, so that each file is shown as the user would have typed it.
        const std::wstring folder = wide.substr(0, last_part);
        for (const std::wstring& name : names) {
            expanded.files.push_back(utf8_of(fs::path(folder + name)));
        }
    }
    return expanded;
}

}  // namespace cloakwing::cli
