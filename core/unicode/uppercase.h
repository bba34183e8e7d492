#pragma once
// core/unicode: the one Unicode property the password rules need, Uppercase, asked of ICU
// where ICU is linked (uppercase_icu.cpp) and of a table made from ICU at build time where it
// is not (uppercase_from_table.cpp, the Windows build).

namespace cloakwing {

// Unicode's Uppercase property: capital letters of every script, and the capital Roman
// numerals and circled capitals (Other_Uppercase), but not titlecase letters such as ǅ.
// Negative values (malformed UTF-8) are no letter at all.
bool is_uppercase(int code_point);

}  // namespace cloakwing
