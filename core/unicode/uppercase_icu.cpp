#include <unicode/uchar.h>

#include "core/unicode/uppercase.h"

namespace cloakwing {

bool is_uppercase(int code_point) {
    return code_point >= 0 && u_hasBinaryProperty(code_point, UCHAR_UPPERCASE);
}

}  // namespace cloakwing
