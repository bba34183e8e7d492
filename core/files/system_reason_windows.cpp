#include <windows.h>

#include <cerrno>

#include "core/files/system_reason.h"

namespace cloakwing {

// errno_of turns a sharing or lock violation into EBUSY, which the C library has no better
// words for.
std::string system_reason(const std::error_code& error) {
    const bool windows_code = error.category() == std::system_category();
    const int code = error.value();
    if ((windows_code && (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION)) ||
        (error.category() == std::generic_category() && code == EBUSY)) {
        return kInUseText;
    }
    return error.message();
}

}  // namespace cloakwing
