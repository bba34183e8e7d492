#pragma once
// Makes this test program's file system act like one that lacks some operations: a VM shared
// folder, a FUSE mount, an old kernel. The calls are replaced in this program only, and act
// normally until a Refusals is alive.

namespace cloakwing::test {

struct RefusedCalls {
    bool anonymous_files = false;   // open(O_TMPFILE) fails with EOPNOTSUPP
    bool exclusive_rename = false;  // renameat2(RENAME_NOREPLACE) fails with `rename_error`
    int rename_error = 0;
    bool hard_links = false;      // link() fails with EPERM
    bool linking_by_fd = false;   // linkat() fails with EPERM
    bool stop_in_rename = false;  // rename() first stops the process, for a kill to catch it
    bool locks = false;           // flock() fails with ENOLCK (NFS without its lock service)
    // flock() on a file (not a folder) first stops the process: a new mark or temporary is
    // made and not yet locked, a mark still empty.
    bool stop_before_file_lock = false;
    // unlinkat() of a ".part" name fails with EIO, as ntfs-3g's unlink did.
    bool removing_temporaries = false;
    // unlinkat() of a ".lock" name fails with EIO, as FAT's unlink did.
    bool removing_marks = false;
    // A placeholder, once made, is replaced by another program's file "theirs" under its name,
    // as a program saving that name between the placeholder and the rename would.
    bool save_over_placeholder = false;
    // Every file lies on FAT (fstatfs) with times that never move (fstat gives 0 for all):
    // a same-size rewrite within FAT's 2 seconds, as the times show it.
    bool coarse_times = false;
};

class Refusals {
  public:
    explicit Refusals(const RefusedCalls& calls);
    ~Refusals();
    Refusals(const Refusals&) = delete;
    Refusals& operator=(const Refusals&) = delete;
};

}  // namespace cloakwing::test
