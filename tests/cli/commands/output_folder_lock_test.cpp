// The lock that keeps runs sharing an output folder from removing it from under each other,
// checked directly instead of by racing two programs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "cli/commands/output_folder.h"
#include "tests/cli/cli_runner.h"

namespace cloakwing::cli::testing {
namespace {

// Whether another run could take `folder` alone now, as it must before removing it.
bool can_take_alone(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return taken;
}

TEST(OutputFolderLock, IsHeldWhileTheRunWorksAndGivenUpAfter) {
    struct Case {
        const char* folder;
        bool exists_before;
    };
    const Case cases[] = {{"made/by/this/run", false}, {"there/before", true}};
    ScratchFolder work;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const fs::path folder = work.path() / c.folder;
        if (c.exists_before) fs::create_directories(folder);
        {
            auto prepared = OutputFolder::prepare(folder, FinalLink::follow);
            ASSERT_TRUE(prepared.ok()) << prepared.failure().text;
            EXPECT_FALSE(can_take_alone(folder));
        }
        EXPECT_TRUE(can_take_alone(folder));
    }
}

}  // namespace
}  // namespace cloakwing::cli::testing
