#include "core/process_safety.h"

namespace cloakwing {

// Windows has no core-size limit to lower and no SIGXFSZ to ignore.
void protect_process() {}

}  // namespace cloakwing
