// Runs sharing an output folder: one that is done leaves a folder another run holds, and the
// last one removes it if it made it and it stayed empty. Built for Windows too, where the hold
// is a handle that refuses deletion rather than a lock.
#include <gtest/gtest.h>

#include "cli/commands/output_folder.h"
#include "tests/support/scratch_folder.h"

namespace cloakwing::cli::testing {
namespace {

namespace fs = std::filesystem;

TEST(OutputFolderHold, AFolderAnotherRunHoldsIsNotRemoved) {
    const testing_support::ScratchFolder work;
    const fs::path folder = work.path() / "shared";
    auto first = OutputFolder::prepare(folder, FinalLink::follow);
    ASSERT_TRUE(first.ok()) << first.failure().text;
    // The second run finds it made already; the first, done, must leave it to the second.
    auto second = OutputFolder::prepare(folder, FinalLink::follow);
    ASSERT_TRUE(second.ok()) << second.failure().text;
    first.value().remove_if_unused();
    EXPECT_TRUE(fs::is_directory(folder));
    second.value().remove_if_unused();
    EXPECT_TRUE(fs::is_directory(folder)) << "the second run did not make it";
}

TEST(OutputFolderHold, TheRunThatMadeAFolderRemovesItWhenNoOtherHoldsIt) {
    const testing_support::ScratchFolder work;
    const fs::path folder = work.path() / "made/by/this/run";
    auto prepared = OutputFolder::prepare(folder, FinalLink::follow);
    ASSERT_TRUE(prepared.ok()) << prepared.failure().text;
    ASSERT_TRUE(fs::is_directory(folder));
    prepared.value().remove_if_unused();
    EXPECT_FALSE(fs::exists(work.path() / "made"));
}

}  // namespace
}  // namespace cloakwing::cli::testing
