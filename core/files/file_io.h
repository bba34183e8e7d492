#pragma once
// core/files: every system call the programs make about files and folders, behind small
// interfaces: reading, temporaries with no name or a locked one, never-overwrite naming, name
// limits, file names, chunks read ahead, a file's identity, hiding a file, holding a folder;
// the calls themselves in *_posix.cpp and *_windows.cpp. Uses only core/base.
//
// File access for the file operations: reading in chunks, and writing through a temporary
// file that only takes its final name once it is complete and on stable storage. An existing
// file is never overwritten; a numbered free name is taken instead.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/base/digest.h"
#include "core/base/result.h"
#include "core/files/file_identity.h"
#include "core/files/file_names.h"  // the names these files take, for the callers that show them
#include "core/files/open_folder.h"
#include "core/files/temporary_files.h"

namespace cloakwing {

// Read and write for the owner only: what an output gets when its caller names no other.
inline constexpr std::filesystem::perms kOwnerReadWrite =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;

// A regular file only: folders, FIFOs, devices and the kernel's files without a fixed size
// are refused when opened. Its identity (size and times among it) is taken at the open; a file
// that turns out shorter or longer while it is read, or is no longer the same file, unchanged,
// after the last read, fails the read, so a file being changed never gives an output that
// matches neither version.
class InputFile {
  public:
    static Result<InputFile> open(const std::filesystem::path& path);
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&&) = delete;
    ~InputFile();

    // Fills as much of `buffer` as the file still has; 0 at the end.
    Result<std::size_t> read(std::span<std::uint8_t> buffer);
    std::uint64_t size() const { return identity_.size; }
    // Its read and write bits, for the file made from it (execute and special bits dropped;
    // under an ACL the owning group's entry, never the ACL's mask).
    std::filesystem::perms permissions() const { return permissions_; }

  private:
    InputFile(int fd, std::filesystem::path path, FileIdentity identity,
              std::filesystem::perms permissions)
        : fd_(fd), path_(std::move(path)), identity_(identity), permissions_(permissions) {}
    Failure changed_while_read() const;
    // Whether the file is still the one opened, unchanged.
    bool unchanged() const;
    // Where times are too coarse to tell (FAT, exFAT, FUSE), the first and last kEdge bytes
    // are digested as they are read and read again at the end: a rewrite that the times do
    // not show must still leave those bytes as they were.
    static constexpr std::uint64_t kEdge = 512 * 1024;
    struct Edges {
        DigestKey key;
        ContentDigest as_read;
        explicit Edges(const DigestKey& key_in) : key(key_in), as_read(key_in) {}
    };
    // Digests whichever bytes of [from, from + bytes.size()) fall in the first or last kEdge
    // bytes of the file, in order.
    void digest_edges(std::span<const std::uint8_t> bytes, std::uint64_t from);
    bool edges_unchanged();
    std::uint64_t last_edge_from() const;
    int fd_;
    std::filesystem::path path_;
    FileIdentity identity_;
    std::uint64_t consumed_ = 0;
    std::filesystem::perms permissions_;
    std::unique_ptr<Edges> edges_;  // set only where times are coarse
};

// An output that took its name, and what the user should still hear of though it is whole.
struct CommittedFile {
    std::filesystem::path path;
    // Our lock mark beside it that could not be removed, named, and who removes it; empty
    // when none was left.
    std::string mark_left;
};

// Where the platform allows, the temporary has no name at all until commit, so that a crash
// leaves nothing behind; otherwise it is a hidden ".cloakwing-<hex>.part" held under a lock
// while it is written, and any later output into that folder removes such files whose
// writer is gone. The temporary is readable by its owner only.
class OutputFile {
  public:
    // The folder is opened once, and refused as open_folder.h says; every name the file
    // takes in it is then made relative to that open folder.
    static Result<OutputFile> create_in(const std::filesystem::path& folder,
                                        FinalLink link = FinalLink::refuse);
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    // Removes the temporary file unless it was committed.
    ~OutputFile();

    Status write(std::span<const std::uint8_t> bytes);
    Status write(std::string_view text);
    // Gives the file `permissions` (read and write bits only), narrowed by the umask and
    // never writable by group or others (Windows keeps its default access rules), flushes it to
    // stable storage, gives it `wanted_name` in its folder or, when that is taken, the first free
    // numbered form of it (shortened to fit the folder's name limit), and flushes the folder.
    // Returns the path. When the folder cannot be flushed the commit fails, saying that the file,
    // left under its name, may not be on disk. A mark that cannot be removed once the file has
    // its name fails nothing, but is said (`mark_left`).
    Result<CommittedFile> commit(std::string_view wanted_name,
                                 std::filesystem::perms permissions = kOwnerReadWrite);

    // Before a commit, proves what lies on the disk: flushes what was written to stable
    // storage, has the system forget its cached pages where it can, and reads the file back
    // through a descriptor of its own, handing each piece to `sink` in order while `progress`
    // is told how far it got (false cancels). A file that gives back fewer or more bytes than
    // were written fails the read.
    using ReadBackSink = std::function<Status(std::span<const std::uint8_t> bytes)>;
    using ReadProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;
    Status read_back(const ReadBackSink& sink, const ReadProgress& progress);

  private:
    OutputFile(int fd, OpenFolder folder) : fd_(fd), folder_(std::move(folder)) {}
    OutputFile(NamedTemporary temporary, OpenFolder folder)
        : fd_(temporary.fd),
          folder_(std::move(folder)),
          temp_path_(std::move(temporary.path)),
          mark_fd_(temporary.mark_fd),
          mark_path_(std::move(temporary.mark_path)) {}
    // Takes `temporary` for the file, whose bytes are then written to it.
    void use_named(NamedTemporary temporary);
    Result<std::filesystem::path> commit_named(std::string_view wanted_name,
                                               std::filesystem::perms permissions);
    Result<std::filesystem::path> commit_anonymous(std::string_view wanted_name,
                                                   std::filesystem::perms permissions);
    // Appends all of the file open as `fd`, from its start, and takes the digest of it.
    Status copy_from(int fd, ContentDigest& copied);
    void discard();
    // Removes and lets go of the mark, once the temporary is gone or renamed; says in
    // `mark_left_` when it stays.
    void drop_mark();
    int fd_;
    OpenFolder folder_;
    std::filesystem::path temp_path_;  // empty while the file has no name
    // The named temporary's mark (see temporary_files.h), kept until the temporary is gone.
    int mark_fd_ = -1;
    std::filesystem::path mark_path_;
    std::string mark_left_;
    // Every 64 MiB the device is asked to start on what was written, so a large file's flush
    // at commit does not begin from nothing. On ext4, 2 GiB measured faster to the end of the
    // flush with 64 MiB steps than with 8 MiB (which also cost up to twice the system time,
    // the device work being charged to us) or with none (the whole flush left to the end).
    static constexpr std::uint64_t kWriteBackStep = std::uint64_t{64} << 20;
    std::uint64_t written_ = 0;
    std::uint64_t written_back_ = 0;
    bool proven_ = false;  // read back whole since the last write
};

}  // namespace cloakwing
