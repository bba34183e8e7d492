#include "core/files/file_io.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

#include "core/base/digest.h"
#include "core/files/file_names.h"
#include "core/files/name_length.h"
#include "core/files/no_overwrite.h"
#include "core/files/platform.h"
#include "core/files/system_reason.h"
#include "core/files/temporary_files.h"

namespace cloakwing {

namespace fs = std::filesystem;
using namespace platform;

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

Failure io_failure(std::string_view what, const fs::path& path, std::error_code error) {
    return Failure::io(std::string(what) + " " + utf8_of(path) + ": " + system_reason(error));
}

constexpr int kMostNumberedNames = 9999;

// Gives the finished file `wanted_name` in `folder`, or the first free numbered form of it,
// through `claim`, which fails with file_exists when a name is taken; `temporary` is the name
// the file had until then, if any.
template <class Claim>
Result<fs::path> claim_free_name(const fs::path& folder, std::string_view wanted_name,
                                 const fs::path& temporary, Claim claim) {
    // Refused before any rename: Windows would write "NUL" to the device and "a." as "a".
    if (const auto problem = refused_name(wanted_name)) {
        return Failure::io("cannot name a file " + std::string(wanted_name) + ": " +
                           std::string(*problem));
    }
    const std::size_t longest = longest_name_in(folder);
    for (int number = 1; number <= kMostNumberedNames; ++number) {
        const std::string name =
            number == 1 ? std::string(wanted_name) : numbered_name(wanted_name, number, longest);
        // Our marks' names are taken, always: the sweep must never find an output under one.
        if (is_our_mark_name(name)) continue;
        const fs::path target = folder / path_from_utf8(name);
        const std::error_code error = claim(path_from_utf8(name));
        if (!error) return target;
        if (error == make_error_code(NamingError::name_taken_meanwhile)) {
            return Failure::io("cannot name " + utf8_of(target) + ": " + system_reason(error) +
                               ", which is kept; nothing was written over it");
        }
        if (error == make_error_code(NamingError::temporary_left)) {
            return Failure::io("cannot remove the temporary file " + utf8_of(folder / temporary) +
                               ", which holds the whole output and is left there for the next "
                               "run in the folder to remove");
        }
        if (error == std::errc::filename_too_long) return name_too_long(folder, name);
        if (error != std::errc::file_exists) return io_failure("cannot move to", target, error);
    }
    return Failure::io("no free name left in " + utf8_of(folder) + ": " + std::string(wanted_name) +
                       " and every numbered form of it up to (" +
                       std::to_string(kMostNumberedNames) + ") are taken");
}

// The file is complete and flushed under `target`, but that name is only lasting once its
// folder is: after a failed folder flush a crash or a file system that gave up (EIO) may lose
// it. The file is left where it is: it is whole and may well survive, and removing it would be
// one more change to a folder that just failed, while the source, kept because this is no
// success, still holds everything.
Result<fs::path> flush_folder_of(const OpenFolder& folder, fs::path target) {
    if (sync_folder(folder) != 0) {
        const auto error = last_error();
        return Failure::io("wrote " + utf8_of(target) + " but cannot flush its folder: " +
                           system_reason(error) + "; the file may not be on disk");
    }
    return target;
}

}  // namespace

// ---- reading -----------------------------------------------------------------------------

Result<InputFile> InputFile::open(const fs::path& path) {
    // Windows would open the device, or fail with words that do not say why.
    if (auto device = device_name_in(path)) {
        Failure failure = Failure::io("cannot open " + utf8_of(path) + ": " + *device);
        failure.not_a_file = true;
        failure.what_is_there = std::move(*device);
        return failure;
    }
    const int fd = open_for_reading(path);
    if (fd < 0) {
        const int error = errno;
        const bool no_file = names_no_file(error);
        const auto instead = no_file ? what_is_there_instead(path, error) : std::nullopt;
        Failure failure =
            instead ? Failure::io("cannot open " + utf8_of(path) + ": " + std::string(*instead))
                    : io_failure("cannot open", path, last_error());
        failure.not_a_file = no_file;
        if (instead) failure.what_is_there = std::string(*instead);
        return failure;
    }
    FileFacts facts;
    if (!regular_file_facts(fd, facts)) {
        const bool irregular = errno == EINVAL;
        const auto error = last_error();
        close_file(fd);
        if (irregular) return Failure::no_file("not a regular file: " + utf8_of(path));
        return io_failure("cannot read", path, error);
    }
    if (!facts.fixed_size) {
        close_file(fd);
        return Failure::io(utf8_of(path) + " is not a regular file with a fixed size");
    }
    make_blocking(fd);
    InputFile input(fd, path, facts.identity, facts.permissions);
    if (facts.coarse_times) {
        auto key = new_digest_key();
        if (!key) return key.failure();
        input.edges_ = std::make_unique<Edges>(key.value());
    }
    return input;
}

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      identity_(other.identity_),
      consumed_(other.consumed_),
      permissions_(other.permissions_),
      edges_(std::move(other.edges_)) {}

InputFile::~InputFile() {
    if (fd_ >= 0) close_file(fd_);
}

Failure InputFile::changed_while_read() const {
    return Failure::io(utf8_of(path_) + " changed while being read");
}

bool InputFile::unchanged() const {
    FileFacts now;
    return regular_file_facts(fd_, now) && now.identity == identity_;
}

// Where the last edge starts: never inside the first, so each byte is digested once, and a
// file shorter than two edges is one.
std::uint64_t InputFile::last_edge_from() const {
    return size() > kEdge ? std::max(size() - kEdge, kEdge) : size();
}

// The first edge, then the last.
void InputFile::digest_edges(std::span<const std::uint8_t> bytes, std::uint64_t from) {
    const std::uint64_t last_from = last_edge_from();
    const std::uint64_t to = from + bytes.size();
    const auto take = [&](std::uint64_t begin, std::uint64_t end) {
        begin = std::max(begin, from);
        end = std::min(end, to);
        if (begin < end) {
            edges_->as_read.update(bytes.subspan(static_cast<std::size_t>(begin - from),
                                                 static_cast<std::size_t>(end - begin)));
        }
    };
    take(0, std::min(kEdge, size()));
    take(last_from, size());
}

bool InputFile::edges_unchanged() {
    ContentDigest again(edges_->key);
    const std::uint64_t last_from = last_edge_from();
    std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::min(kEdge, size())));
    const auto reread = [&](std::uint64_t begin, std::uint64_t end) {
        for (std::uint64_t at = begin; at < end;) {
            const auto want =
                static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), end - at));
            const long long got = read_at(fd_, piece.data(), want, at);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            again.update({piece.data(), static_cast<std::size_t>(got)});
            at += static_cast<std::uint64_t>(got);
        }
        return true;
    };
    if (!reread(0, std::min(kEdge, size())) || !reread(last_from, size())) return false;
    return again.finish() == edges_->as_read.finish();
}

Result<std::size_t> InputFile::read(std::span<std::uint8_t> buffer) {
    std::size_t filled = 0;
    bool at_end = false;
    while (filled < buffer.size()) {
        const long long got = read_some(fd_, buffer.data() + filled, buffer.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return io_failure("cannot read", path_, last_error());
        if (got == 0) {
            at_end = true;
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    const std::uint64_t from = consumed_;
    consumed_ += filled;
    // Shorter or longer than at the open: what was read belongs to no one version of it.
    if (consumed_ > size() || (at_end && consumed_ < size())) return changed_while_read();
    if (edges_) digest_edges({buffer.data(), filled}, from);
    // Rewritten in place, it reads as long as ever: only its times tell, or where they are
    // too coarse, its edges read again.
    if (at_end && !unchanged()) return changed_while_read();
    if (at_end && edges_ && !edges_unchanged()) return changed_while_read();
    return filled;
}

// ---- writing -----------------------------------------------------------------------------

Result<OutputFile> OutputFile::create_in(const fs::path& path, FinalLink link) {
    auto folder = OpenFolder::open(path, link);
    if (!folder) return folder.failure();
    remove_abandoned_temporaries(folder.value());
    const int fd = create_anonymous(folder.value());
    if (fd >= 0) return OutputFile(fd, std::move(folder).value());
    if (!cannot_make_anonymous(errno)) {
        return io_failure("cannot create a file in", path, last_error());
    }
    auto temporary = create_locked_temporary(folder.value());
    if (!temporary) return temporary.failure();
    return OutputFile(std::move(temporary).value(), std::move(folder).value());
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      folder_(std::move(other.folder_)),
      temp_path_(std::exchange(other.temp_path_, {})),
      mark_fd_(std::exchange(other.mark_fd_, -1)),
      mark_path_(std::exchange(other.mark_path_, {})),
      written_(other.written_),
      written_back_(other.written_back_) {}

OutputFile::~OutputFile() { discard(); }

void OutputFile::discard() {
    // The names go first: closing would drop the locks that keep others from removing them.
    // Where an open file can be neither renamed nor removed (Windows), it is closed first.
    if (!renames_open_files() && fd_ >= 0) close_file(std::exchange(fd_, -1));
    // A temporary that cannot be removed keeps its mark, so that the next run in the folder
    // takes it for a dead writer's and removes it.
    bool temporary_gone = true;
    if (!temp_path_.empty()) {
        temporary_gone =
            remove_name(folder_, std::exchange(temp_path_, {}).filename()) == 0 || errno == ENOENT;
    }
    if (fd_ >= 0) close_file(std::exchange(fd_, -1));
    if (temporary_gone) {
        drop_mark();
    } else if (mark_fd_ >= 0) {
        close_file(std::exchange(mark_fd_, -1));
    }
}

void OutputFile::drop_mark() {
    // A mark that cannot be removed (EIO on FAT) stays until the next output in the folder,
    // whose sweep finds it unlocked and with no temporary, and removes it; the user hears of
    // it now, not only when it has gone.
    if (!mark_path_.empty()) {
        const fs::path mark = std::exchange(mark_path_, {});
        if (remove_name(folder_, mark.filename()) != 0 && errno != ENOENT) {
            mark_left_ = "its lock mark " + utf8_of(mark) + " could not be removed (" +
                         last_error().message() +
                         "); it holds nothing of the file, and the next file written to " +
                         utf8_of(folder_.path()) + " removes it";
        }
    }
    if (mark_fd_ >= 0) close_file(std::exchange(mark_fd_, -1));
}

void OutputFile::use_named(NamedTemporary temporary) {
    fd_ = temporary.fd;
    temp_path_ = std::move(temporary.path);
    mark_fd_ = temporary.mark_fd;
    mark_path_ = std::move(temporary.mark_path);
}

Status OutputFile::write(std::span<const std::uint8_t> bytes) {
    proven_ = false;
    while (!bytes.empty()) {
        const long long put = write_some(fd_, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return io_failure("cannot write to", folder_.path(), last_error());
        bytes = bytes.subspan(static_cast<std::size_t>(put));
        written_ += static_cast<std::uint64_t>(put);
    }
    if (written_ - written_back_ >= kWriteBackStep) {
        start_write_back(fd_, written_back_, written_ - written_back_);
        written_back_ = written_;
    }
    return success();
}

Status OutputFile::write(std::string_view text) {
    return write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

namespace {

// What the read-back takes at a time: as large as a chunk of the file operations.
constexpr std::size_t kReadBackPiece = 512 * 1024;

Failure did_not_read_back(const fs::path& folder) {
    return Failure::io("the file written in " + utf8_of(folder) + " did not read back correctly");
}

// What an output may be given: never more than the umask allows, nor writable by anyone but
// its owner, whatever the source allowed (a file from a FAT stick shows as 0777).
fs::perms output_permissions(fs::perms wanted) {
    constexpr fs::perms kOwnerMayWrite = fs::perms::owner_read | fs::perms::owner_write |
                                         fs::perms::group_read | fs::perms::others_read;
    return wanted & kOwnerMayWrite & ~creation_mask();
}

}  // namespace

Status OutputFile::read_back(const ReadBackSink& sink, const ReadProgress& progress) {
    if (sync_file(fd_) != 0) return io_failure("cannot write to", folder_.path(), last_error());
    drop_cached_pages(fd_);
    const int fd = reopen_for_reading(fd_, folder_, temp_path_.filename());
    if (fd < 0)
        return io_failure("cannot read back what was written in", folder_.path(), last_error());
    std::vector<std::uint8_t> piece(static_cast<std::size_t>(
        std::min<std::uint64_t>(std::max<std::uint64_t>(written_, 1), kReadBackPiece)));
    std::uint64_t offset = 0;
    Status status = success();
    for (;;) {
        if (progress && !progress(offset, written_)) {
            status = Failure::cancelled();
            break;
        }
        const long long got = read_at(fd, piece.data(), piece.size(), offset);
        if (got < 0) {
            status =
                io_failure("cannot read back what was written in", folder_.path(), last_error());
            break;
        }
        if (got == 0) break;
        offset += static_cast<std::uint64_t>(got);
        // More than was written: whatever it is, it is not what was written.
        if (offset > written_) break;
        status = sink(std::span<const std::uint8_t>(piece.data(), static_cast<std::size_t>(got)));
        if (!status) break;
    }
    (void)close_file(fd);
    if (status && offset != written_) return did_not_read_back(folder_.path());
    proven_ = status.ok();
    return status;
}

Result<CommittedFile> OutputFile::commit(std::string_view wanted_name, fs::perms requested) {
    const fs::perms permissions = output_permissions(requested);
    // Best effort: a file system that keeps no permissions (FAT, VM shared folders) refuses
    // the change, and owner-only is never more than the input had. A named temporary keeps
    // owner-only until it has its final name: killed before, it must not be left readable.
    if (temp_path_.empty()) (void)set_permissions(fd_, permissions);
    // A full disk may only show at the flush or the close, so both are checked.
    if (sync_file(fd_) != 0) return io_failure("cannot write to", folder_.path(), last_error());
    auto path = temp_path_.empty() ? commit_anonymous(wanted_name, permissions)
                                   : commit_named(wanted_name, permissions);
    if (!path) return path.failure();
    return CommittedFile{std::move(path).value(), std::exchange(mark_left_, {})};
}

Result<fs::path> OutputFile::commit_named(std::string_view wanted_name, fs::perms permissions) {
    make_visible(fd_);
    if (!renames_open_files() && close_file(std::exchange(fd_, -1)) != 0) {
        return io_failure("cannot write to", folder_.path(), last_error());
    }
    // Renamed while it is still open and locked, so that no sweeper takes it for abandoned.
    auto final_path = claim_free_name(
        folder_.path(), wanted_name, temp_path_.filename(), [&](const fs::path& target) {
            return rename_no_replace(folder_, temp_path_.filename(), target,
                                     [&](int placeholder, const fs::path& to) {
                                         return note_placeholder(mark_fd_, placeholder, to);
                                     });
        });
    if (!final_path) return final_path;
    temp_path_.clear();
    if (fd_ >= 0) (void)set_permissions(fd_, permissions);
    drop_mark();
    if (fd_ >= 0 && close_file(std::exchange(fd_, -1)) != 0) {
        const auto error = last_error();
        (void)remove_name(folder_, final_path.value().filename());
        return io_failure("cannot write to", folder_.path(), error);
    }
    return flush_folder_of(folder_, std::move(final_path).value());
}

Status OutputFile::copy_from(int fd, ContentDigest& copied) {
    constexpr std::size_t kCopyChunk = std::size_t{1} << 20;
    std::vector<std::uint8_t> buffer(kCopyChunk);
    for (std::uint64_t offset = 0;;) {
        const long long got = read_at(fd, buffer.data(), buffer.size(), offset);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return io_failure("cannot write to", folder_.path(), last_error());
        if (got == 0) return success();
        offset += static_cast<std::uint64_t>(got);
        copied.update({buffer.data(), static_cast<std::size_t>(got)});
        if (auto written = write({buffer.data(), static_cast<std::size_t>(got)}); !written) {
            return written;
        }
    }
}

// Only files made by create_anonymous get here.
Result<fs::path> OutputFile::commit_anonymous(std::string_view wanted_name, fs::perms permissions) {
    std::error_code unsupported;
    auto final_path = claim_free_name(folder_.path(), wanted_name, {}, [&](const fs::path& target) {
        std::error_code error = link_no_replace(fd_, folder_, target);
        if (is_unsupported(error)) unsupported = error;
        return error;
    });
    if (final_path) {
        close_file(std::exchange(fd_, -1));
        return flush_folder_of(folder_, std::move(final_path).value());
    }
    if (!unsupported) return final_path;
    // Made without a name but cannot be given one here: a named temporary takes the bytes and
    // the ordinary rename path the rest.
    auto named = create_locked_temporary(folder_);
    if (!named) return named.failure();
    const int anonymous = fd_;
    use_named(std::move(named).value());
    written_ = written_back_ = 0;  // from here on, the bytes of the named copy
    auto digest_key = new_digest_key();
    if (!digest_key) return digest_key.failure();
    ContentDigest copied(digest_key.value());
    const Status status = copy_from(anonymous, copied);
    close_file(anonymous);
    if (!status) return status.failure();
    if (sync_file(fd_) != 0) return io_failure("cannot write to", folder_.path(), last_error());
    // What was proven was the file without a name: its copy must be proven again.
    if (proven_) {
        ContentDigest again(digest_key.value());
        const Status read = read_back(
            [&again](std::span<const std::uint8_t> bytes) {
                again.update(bytes);
                return success();
            },
            {});
        if (!read || again.finish() != copied.finish()) return did_not_read_back(folder_.path());
    }
    return commit_named(wanted_name, permissions);
}

}  // namespace cloakwing
