/*
 * Stands in front of the C library's open, close, pread and pread64 and alters what comes back
 * from a temporary reopened read-only, leaving the bytes on disk as they are. open and close
 * maintain the set of such descriptors; both pread forms go through damaged_read, which consults
 * that set and the one active fault. A ReadBackFault sets that fault for its lifetime, or the
 * environment sets it at load.
 */
#include "tests/core/resources/faulty_read_back.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string_view>

namespace {

using cloakwing::test::ReadBackDamage;

struct Fault {
    ReadBackDamage damage;
    std::uint64_t at;
    cloakwing::test::Temporaries temporaries;
};

std::atomic<const Fault*> active{nullptr};
std::atomic<int> damaged{0};
std::mutex opened_mutex;
std::set<int> read_back_fds;

template <class Function>
Function real(const char* name) {
    // RTLD_NEXT looks past this object's own definition; finding that one instead would make each
    // wrapper call itself.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// A temporary opened again for reading: through the process's own descriptors (one without a
// name) or by its ".cloakwing-<hex>.part" name.
bool is_read_back(const char* path, int flags) {
    if ((flags & O_ACCMODE) != O_RDONLY) return false;
    const std::string_view name(path);
    return name.starts_with("/proc/self/fd/") ||
           (name.find("/.cloakwing-") != std::string_view::npos && name.ends_with(".part"));
}

// Keeps count of the descriptors that read an output back, as they are opened and reused.
int note_opened(int fd, const char* path, int flags) {
    if (fd < 0) return fd;
    const std::lock_guard lock(opened_mutex);
    // A number can come back for an unrelated file, so an open that is no read-back clears its old
    // entry.
    if (is_read_back(path, flags))
        read_back_fds.insert(fd);
    else
        read_back_fds.erase(fd);
    return fd;
}

bool damages(int fd) {
    const std::lock_guard lock(opened_mutex);
    return active.load() != nullptr && read_back_fds.count(fd) != 0;
}

ssize_t damaged_read(int fd, void* buffer, size_t n, off_t offset) {
    static const auto read_at = real<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    if (!damages(fd)) return read_at(fd, buffer, n, offset);
    const Fault& fault = *active.load();
    const auto from = static_cast<std::uint64_t>(offset);
    switch (fault.damage) {
        case ReadBackDamage::flipped_byte: {
            const ssize_t got = read_at(fd, buffer, n, offset);
            // With at = 100, a read of 50 bytes from 64 covers 64 to 113, so buffer index 36 is
            // flipped.
            if (got > 0 && from <= fault.at && fault.at < from + static_cast<std::uint64_t>(got)) {
                static_cast<unsigned char*>(buffer)[fault.at - from] ^= 0xff;
                ++damaged;
            }
            return got;
        }
        case ReadBackDamage::lost_block: {
            constexpr off_t kBlock = 16;
            if (from + n <= fault.at) return read_at(fd, buffer, n, offset);
            ++damaged;
            // Past the loss every offset shifts by 16, so the file seems to close up over the gap.
            if (from >= fault.at) return read_at(fd, buffer, n, offset + kBlock);
            // The piece that crosses the loss: what comes before it, then what follows it.
            const auto before = static_cast<size_t>(fault.at - from);
            // With at = 100, a read of 64 bytes from 64 takes 36 bytes from 64, then 28 from 116.
            const ssize_t head = read_at(fd, buffer, before, offset);
            // A short or failed head is returned alone, since a tail placed after it would leave a
            // hole in the buffer.
            if (head < static_cast<ssize_t>(before)) return head;
            const ssize_t tail = read_at(fd, static_cast<char*>(buffer) + before, n - before,
                                         static_cast<off_t>(fault.at) + kBlock);
            return tail < 0 ? tail : head + tail;
        }
        case ReadBackDamage::short_read:
            if (from + n <= fault.at) return read_at(fd, buffer, n, offset);
            ++damaged;
            // Zero is what pread gives at end of file, so the reader sees the file stop at `at`.
            if (from >= fault.at) return 0;
            return read_at(fd, buffer, static_cast<size_t>(fault.at - from), offset);
    }
    return read_at(fd, buffer, n, offset);
}

}  // namespace

namespace cloakwing::test {

ReadBackFault::ReadBackFault(ReadBackDamage damage, std::uint64_t at, Temporaries temporaries) {
    // Reset before the fault is published, so that its first damaged read is not wiped from the
    // count.
    damaged = 0;
    active = new Fault{damage, at, temporaries};
}

// The pointer is taken out before the delete, so later reads find null and act normally.
ReadBackFault::~ReadBackFault() { delete active.exchange(nullptr); }

int ReadBackFault::damaged_reads() { return damaged; }

}  // namespace cloakwing::test

namespace {

// Loaded into another program (LD_PRELOAD), the damage comes from the environment:
// CLOAKWING_TEST_READ_BACK_DAMAGE=flipped_byte:<at>, lost_block:<at> or short_read:<at>.
__attribute__((constructor)) void damage_from_environment() {
    const char* given = std::getenv("CLOAKWING_TEST_READ_BACK_DAMAGE");
    if (given == nullptr) return;
    const std::string_view asked(given);
    const std::size_t colon = asked.find(':');
    if (colon == std::string_view::npos) return;
    const std::string_view kind = asked.substr(0, colon);
    // For "lost_block:4096" the colon is at index 10 and the number is parsed from index 11.
    const std::uint64_t at = std::strtoull(given + colon + 1, nullptr, 10);
    // Any other kind, even a misspelt one, becomes flipped_byte.
    const ReadBackDamage damage = kind == "lost_block"   ? ReadBackDamage::lost_block
                                  : kind == "short_read" ? ReadBackDamage::short_read
                                                         : ReadBackDamage::flipped_byte;
    active = new Fault{damage, at, cloakwing::test::Temporaries::nameless};
}

}  // namespace

extern "C" {

// open(2) takes its mode only for a file it may create.
int open(const char* path, int flags, ...) {
    // O_TMPFILE contains the O_DIRECTORY bit, so all its bits must match or opening a folder would
    // count too.
    const bool nameless = (flags & O_TMPFILE) == O_TMPFILE;
    va_list args;
    va_start(args, flags);
    const auto mode =
        (flags & O_CREAT) != 0 || nameless ? static_cast<mode_t>(va_arg(args, int)) : 0;
    va_end(args);
    if (const Fault* fault = active.load();
        nameless && fault != nullptr && fault->temporaries == cloakwing::test::Temporaries::named) {
        // The error a file system without O_TMPFILE support gives, which sends the caller to a
        // named temporary.
        errno = EOPNOTSUPP;
        return -1;
    }
    static const auto open_file = real<int (*)(const char*, int, ...)>("open");
    return note_opened(open_file(path, flags, mode), path, flags);
}

int close(int fd) {
    {
        const std::lock_guard lock(opened_mutex);
        // Erased before the real close: afterwards another thread's open could get the same
        // number, and its new entry would be lost.
        read_back_fds.erase(fd);
    }
    static const auto close_file = real<int (*)(int)>("close");
    return close_file(fd);
}

ssize_t pread(int fd, void* buffer, size_t n, off_t offset) {
    return damaged_read(fd, buffer, n, offset);
}

// Programs built for large files may call this name instead, so both need the damage.
ssize_t pread64(int fd, void* buffer, size_t n, off_t offset) {
    return damaged_read(fd, buffer, n, offset);
}

}  // extern "C"
