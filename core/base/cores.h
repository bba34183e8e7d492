#pragma once
// How many cores one file's work may use.

namespace cloakwing {

// With two, a large file goes faster: the caller's thread keeps the cipher, and the rest runs
// beside it. When encrypting, the file is read ahead on one thread, and another takes the
// Base64 and the writing (and the HMAC, where the one-pass kernel does not sign as it
// encrypts); when decrypting, a thread takes the HMAC. Starting threads costs more than it
// saves on a small file.
enum class Cores { one, two };

}  // namespace cloakwing
