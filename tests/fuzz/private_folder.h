#pragma once
// Folders for one fuzzing process, in memory where the machine has /dev/shm, so that parallel
// jobs never share files and the thousands of writes never reach a disk.

#include <filesystem>
#include <set>
#include <string>

namespace cloakwing::fuzz {

namespace fs = std::filesystem;

// A new empty folder that only this process knows; the caller removes it.
fs::path make_private_folder();

// Every name in `folder`, hidden ones included, so that no leftover escapes a check.
std::set<std::string> names_in(const fs::path& folder);

}  // namespace cloakwing::fuzz
