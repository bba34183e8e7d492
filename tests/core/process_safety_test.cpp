// What both programs do first: a process holding plaintext keeps other processes of the same
// user out of its memory and leaves no core file.
#include "core/process_safety.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cloakwing::test {
namespace {

// Runs protect_process in a child, so this test program stays as it was, and reports what
// the child then was.
TEST(ProcessSafety, ClosesTheMemoryToOtherProcessesAndGivesUpCoreFiles) {
    constexpr int kDumpable = 1 << 0;
    constexpr int kCoreFilesAllowed = 1 << 1;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Starts open, as a process normally does, so that the change shows.
        ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
        protect_process();
        rlimit core{};
        ::getrlimit(RLIMIT_CORE, &core);
        int found = 0;
        if (::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0) found |= kDumpable;
        if (core.rlim_cur != 0 || core.rlim_max != 0) found |= kCoreFilesAllowed;
        ::_exit(found);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status) & kDumpable, 0) << "other processes can read its memory";
    EXPECT_EQ(WEXITSTATUS(status) & kCoreFilesAllowed, 0) << "a crash would write a core file";
}

}  // namespace
}  // namespace cloakwing::test
