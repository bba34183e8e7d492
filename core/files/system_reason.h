#pragma once
// The words for why the system refused something, as the core's failures and both programs'
// lines and boxes say them.

#include <string>
#include <system_error>

namespace cloakwing {

// The system's own words, except where they blame the wrong thing: on Windows, a file another
// program holds open reads "Permission denied" (through the C library) or "Sharing violation",
// and is said to be in use by another program instead.
std::string system_reason(const std::error_code& error);

// What every form of that says.
inline constexpr const char* kInUseText = "in use by another program";

}  // namespace cloakwing
