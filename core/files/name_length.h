#pragma once
// How long a file name a folder takes. A name too long for the folder is refused before any
// work starts, not after a whole file was encrypted into a temporary.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/files/file_names.h"

namespace cloakwing {

// The most bytes of a UTF-8 name `folder` takes (UTF-16 units on Windows), or kAnyNameLength
// when the system does not say.
std::size_t longest_name_in(const std::filesystem::path& folder);

// Fails with "file name too long for <folder>: <name>" when `name_utf8` cannot be made there.
Status check_output_name(const std::filesystem::path& folder, std::string_view name_utf8);

// The name in `path` that Windows takes for a device rather than a file or folder ("in\CON",
// "nul.txt", "aux\x"), said as "CON is a reserved device name on Windows"; nothing where
// these are ordinary names.
std::optional<std::string> device_name_in(const std::filesystem::path& path);

// The failure check_output_name gives, for the places that find out only when naming a file.
Failure name_too_long(const std::filesystem::path& folder, std::string_view name_utf8);

}  // namespace cloakwing
