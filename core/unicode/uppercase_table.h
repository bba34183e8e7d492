#pragma once
// The Uppercase property as ranges written out from ICU by make_uppercase_table.cpp, for
// builds without ICU; a test on Linux holds it to ICU for every code point.

namespace cloakwing {

bool in_uppercase_table(int code_point);

}  // namespace cloakwing
