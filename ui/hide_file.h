#pragma once
// Setting the platform's "hidden" mark on one file. Only Windows (an attribute) and macOS (a
// file flag) have one; elsewhere hiding fails and the file is left as it was. A failure
// carries the reason only, not the file.

#include <filesystem>

#include "core/base/result.h"

namespace cloakwing {

[[nodiscard]] Status hide_file(const std::filesystem::path& file);

}  // namespace cloakwing
