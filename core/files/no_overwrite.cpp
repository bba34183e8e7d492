#include "core/files/no_overwrite.h"

namespace cloakwing {

// EPERM too: a VM shared folder says "Operation not permitted" for a hard link it cannot
// make, and a FUSE mount for a rename flag it does not know.
bool is_unsupported(std::error_code error) {
    return error.category() == std::generic_category() &&
           (error == std::errc::invalid_argument || error == std::errc::function_not_supported ||
            error == std::errc::operation_not_supported || error == std::errc::not_supported ||
            error == std::errc::operation_not_permitted);
}

}  // namespace cloakwing
