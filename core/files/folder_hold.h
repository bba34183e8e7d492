#pragma once
// A hold on an output folder while a run works in it: other runs may hold the same folder at
// the same time, and none can remove a folder that any run holds. On POSIX systems a shared
// `flock` on the open folder, taken alone by the remover; on Windows a handle that refuses
// others the right to delete the folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>

namespace cloakwing {

class FolderHold {
  public:
    FolderHold() = default;
    FolderHold(FolderHold&& other) noexcept : handle_(std::exchange(other.handle_, kNone)) {}
    FolderHold& operator=(FolderHold&& other) noexcept {
        if (this != &other) {
            release();
            handle_ = std::exchange(other.handle_, kNone);
        }
        return *this;
    }
    ~FolderHold() { release(); }

    // Holds `folder`; nothing when it is gone (another run removed it between our making it and
    // our holding it). Where the file system keeps no such holds, nothing can be told, and the
    // hold is an empty one, which does no harm.
    static std::optional<FolderHold> take(const std::filesystem::path& folder);

    void release();

  private:
    explicit FolderHold(std::intptr_t handle) : handle_(handle) {}
    static constexpr std::intptr_t kNone = -1;
    // An open descriptor on POSIX systems, a HANDLE on Windows; kNone when nothing is held.
    std::intptr_t handle_ = kNone;
};

// Removes `folder` if it is empty and no run holds it, and says whether it is gone.
bool remove_if_unheld(const std::filesystem::path& folder);

}  // namespace cloakwing
