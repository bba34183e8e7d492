#include "core/unicode/uppercase.h"
#include "core/unicode/uppercase_table.h"

namespace cloakwing {

bool is_uppercase(int code_point) { return in_uppercase_table(code_point); }

}  // namespace cloakwing
