#pragma once
// core/batch: what both programs do with a list of files, written once: keys derived ahead on
// other threads, several files at once run through encrypt_file or decrypt_file, each
// source's identity taken before and after, and every outcome handed to the front end, and
// every output named, in the order of the list.
// Uses the rooms below it; the window and the command line only present what it hands them.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "core/file_operations.h"
#include "core/files/file_identity.h"

namespace cloakwing {

enum class Direction { encrypt, decrypt };

struct BatchRequest {
    Direction direction = Direction::encrypt;
    std::vector<std::filesystem::path> files;
    std::filesystem::path folder;  // where every output goes
    // Decrypting only: whether a plain file may go beside its ".enc" when `folder` refuses it.
    WhenFolderRefuses when_refused = WhenFolderRefuses::fail;
    // Whether each output is read back from the disk and proven before it takes its name.
    ReadBack read_back = ReadBack::skip;
    // How many files are worked on at once; none: as many as the machine's cores keep busy.
    std::size_t files_at_once = 0;
};

// One file's outcome, with what the front end needs to present it.
struct FileReport {
    std::size_t index;  // its place in the list
    const std::filesystem::path& file;
    FileOutcome outcome;
    // The source as it was read: its identity when it was the same before and after the
    // operation, nothing when it changed meanwhile (or could not be looked at), so nothing
    // vouches that an output holds what the source holds now.
    std::optional<FileIdentity> source_as_read;
};

// The work of one file: it reports its bytes through the progress given to it.
using FileWork = std::function<FileOutcome(const ProgressFn& progress)>;

// What a front end does with a batch, called on the thread that runs it.
class BatchSink {
  public:
    virtual ~BatchSink() = default;
    // Before file `index` is presented (it may be under way already); false stops the batch
    // there (the user interrupted it).
    virtual bool starting(std::size_t index, const std::filesystem::path& file) = 0;
    // Runs one file's work: as it is, or the window's way, off its thread while it paints.
    // The work waits for the file, which other threads work on, passing on its progress.
    virtual FileOutcome run(std::size_t index, const std::filesystem::path& file,
                            const FileWork& work) = 0;
    // File `index` is written and is being read back; its work's progress now counts the
    // bytes read back. Called from inside the work, on the thread that runs it.
    virtual void verifying(std::size_t index) = 0;
    // The outcome of file `index`, every file once and in the order of the list; a cancelled
    // file is the last one handed over.
    virtual void finished(const FileReport& report) = 0;
};

// Runs every file of `request` through `sink`, in order. Files after the one presented are
// worked on meanwhile, but an output takes its name only once every file before it has been
// handed to `finished`, and a Cancel or an interruption discards the outputs of the files not
// yet handed over. The password is copied into wiped buffers and wiped when the batch ends.
// Returns how many files were left unprocessed by a Cancel or an interruption, the cancelled
// one included.
std::size_t run_batch(const BatchRequest& request, std::string_view password_utf8, BatchSink& sink);

}  // namespace cloakwing
