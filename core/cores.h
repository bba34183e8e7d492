#pragma once

namespace cloakwing {

// How many cores one file's work may use. With two, a large file goes faster: reading, the
// cipher, and the MAC, Base64 and writing each get a thread, which the system spreads over
// both cores. Starting threads costs more than it saves on a small file.
enum class Cores { one, two };

}  // namespace cloakwing
