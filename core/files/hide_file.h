#pragma once
// Setting the platform's "hidden" mark on one file. Only Windows (an attribute) and macOS (a
// file flag) have one; elsewhere hiding fails and the file is left as it was. A failure
// carries the reason only, not the file.

#include <filesystem>

#include "core/base/result.h"

namespace cloakwing {

[[nodiscard]] Status hide_file(const std::filesystem::path& file);

// False where the platform has no hidden mark: there a Hide fails with its console line only,
// since no box could offer the user anything to do about it.
bool can_hide_files();

}  // namespace cloakwing
