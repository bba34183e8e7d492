#pragma once
// Makes this test program's disk give back other bytes than were written, but only to a
// reading of an output before its commit (a descriptor opened anew on the temporary), never to
// the program's other reads. Every read acts normally until a ReadBackFault is alive.

#include <cstdint>

namespace cloakwing::test {

enum class ReadBackDamage {
    flipped_byte,  // one byte comes back with its bits turned over
    lost_block,    // 16 bytes are missing from the middle on
    short_read,    // the file seems to end early
};

// Where outputs are written first: a file with no name (O_TMPFILE), or a named temporary, as on
// file systems that cannot make the other.
enum class Temporaries { nameless, named };

class ReadBackFault {
  public:
    // The damage starts `at` bytes into the file.
    ReadBackFault(ReadBackDamage damage, std::uint64_t at,
                  Temporaries temporaries = Temporaries::nameless);
    ~ReadBackFault();
    ReadBackFault(const ReadBackFault&) = delete;
    ReadBackFault& operator=(const ReadBackFault&) = delete;

    // How many reads were damaged so far: none means the read-back never happened.
    static int damaged_reads();
};

}  // namespace cloakwing::test
