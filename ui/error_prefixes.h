#pragma once
// Console line prefixes that belong to the window; the core keeps its own two.

#include <string_view>

namespace cloakwing {

inline constexpr std::string_view kLogoLoadErrorPrefix = "Logo load error:";
inline constexpr std::string_view kMoveErrorPrefix = "Error moving decrypted file:";
inline constexpr std::string_view kDeleteErrorPrefix = "Delete error:";
inline constexpr std::string_view kHideErrorPrefix = "Hide error:";

}  // namespace cloakwing
