#pragma once

namespace cloakwing {

// How many cores one file's work may use. With two, a large file goes faster: the caller's
// thread keeps the reading and the cipher, and a thread beside it takes the HMAC (and, when
// encrypting, the Base64 and the writing). Starting a thread costs more than it saves on a
// small file.
enum class Cores { one, two };

}  // namespace cloakwing
