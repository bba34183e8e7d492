#pragma once
// How many cores one file's work may use, and how many this process may run on.

#include <cstddef>

namespace cloakwing {

// With two, a large file goes faster: the caller's thread keeps the cipher, and the rest runs
// beside it. When encrypting, the file is read ahead on one thread, and another takes the
// Base64 and the writing (and the HMAC, where the one-pass kernel does not sign as it
// encrypts); when decrypting, a thread takes the HMAC, and where a third core is free another
// writes the plaintext. Starting threads costs more than it saves on a small file.
enum class Cores { one, two };

// The processors this process may run on now: those of its affinity mask where the system
// keeps one (taskset, a container's share), otherwise those online; at least one.
// cores_posix.cpp and cores_windows.cpp ask each system.
std::size_t usable_cores();

}  // namespace cloakwing
