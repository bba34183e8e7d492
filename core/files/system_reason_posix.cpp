/*
 * Passes on the error category's own message, with no case reworded.
 */
#include "core/files/system_reason.h"

namespace cloakwing {

std::string system_reason(const std::error_code& error) { return error.message(); }

}  // namespace cloakwing
