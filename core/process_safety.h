#pragma once
// What both programs do first, before any password or plaintext is in memory.

namespace cloakwing {

// No core file, and on Linux no debugger attach or /proc/<pid>/mem read by other processes of
// the same user, so memory holding passwords, keys and plaintext never reaches the disk that
// way. A file-size limit makes a write fail with EFBIG, cleanly, instead of killing the
// program with SIGXFSZ and leaving its temporary file.
void protect_process();

}  // namespace cloakwing
