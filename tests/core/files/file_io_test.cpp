// What reading an input and writing an output give the file system: the output's permission
// bits, and a refusal of an input that changes while it is read.
#include "core/files/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/file_operations.h"
#include "tests/support/scoped_umask.h"
#include "tests/support/test_support.h"

namespace cloakwing::test {
namespace {

// Checks InputFile, OutputFile and encrypt_file on real files in a temporary folder. The
// permission test opens an input, writes an output, looks at the output's mode while it is still
// open, then commits it with the input's permissions and looks again. The second test changes the
// input from inside the progress callback of encrypt_file, so the change falls in the middle of
// one run, and expects a failure that names the file and leaves the destination empty.
constexpr std::size_t kMiB = std::size_t{1} << 20;

// The modes of the files this process has open in `folder`, named or not.
std::vector<mode_t> modes_of_open_files_in(const fs::path& folder) {
    // Linux shows each open descriptor as a link under /proc/self/fd, and a file made without a
    // name still shows the folder it was made in. The link holds the resolved path, so `folder`
    // must be canonical too or nothing matches.
    std::vector<mode_t> modes;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const fs::path target = fs::read_symlink(entry.path(), error);
        if (error || target.parent_path() != folder) continue;
        struct stat info {};
        // This follows the descriptor's link to the open file itself, so it works even when no
        // directory entry leads there.
        if (::stat(entry.path().c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            modes.push_back(info.st_mode & 07777);
        }
    }
    return modes;
}

using OutputPermissions = TempFolderTest;

TEST_F(OutputPermissions,
       TemporaryIsOwnerOnlyAndTheOutputTakesItsInputsReadAndWriteBitsUnderTheUmask) {
    const testing_support::ScopedUmask usual(022);
    // The expected mode is input & 0666 & ~022: 0666 gives 0644, 0755 gives 0644, and 04700 loses
    // its set-user-id and execute bits to give 0600.
    const struct {
        mode_t input;
        mode_t output;
        const char* why;
    } kCases[] = {
        {0600, 0600, "a secret stays the owner's"},
        {0644, 0644, "a shared file stays readable"},
        {0640, 0640, "group bits kept"},
        {0666, 0644, "nobody else may write, and no more than the umask allows"},
        {0755, 0644, "no execute bits"},
        {04700, 0600, "no set-user-id bit"},
        {0400, 0400, "no write bit the input lacked"},
    };
    const fs::path vault = fs::canonical(folder_) / "vault";
    fs::create_directory(vault);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        const fs::path input = folder_ / "input";
        write_file(input, bytes_of("plain"));
        // chmod is not subject to the umask, so the input gets exactly the mode of the case.
        ASSERT_EQ(::chmod(input.c_str(), c.input), 0);
        auto source = InputFile::open(input);
        ASSERT_TRUE(source.ok()) << source.failure().text;

        auto output = OutputFile::create_in(vault);
        ASSERT_TRUE(output.ok()) << output.failure().text;
        ASSERT_TRUE(output.value().write("plain").ok());
        // Must come before the commit, while the temporary is still open. The output of the round
        // before is out of scope by now, so one file is expected.
        const std::vector<mode_t> temporaries = modes_of_open_files_in(vault);
        ASSERT_EQ(temporaries.size(), 1u);
        EXPECT_EQ(temporaries[0] & 077, 0u) << std::oct << temporaries[0];
        const auto written = output.value().commit("output", source.value().permissions());
        ASSERT_TRUE(written.ok()) << written.failure().text;

        struct stat info {};
        ASSERT_EQ(::stat(written.value().path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.output) << std::oct << (info.st_mode & 07777);
        fs::remove(written.value().path);
        fs::remove(input);
    }
}

class ChangingInput : public TempFolderTest, public ::testing::WithParamInterface<std::size_t> {};

// The large file is read ahead on a thread of its own.
INSTANTIATE_TEST_SUITE_P(Sizes, ChangingInput, ::testing::Values(2 * kMiB + kMiB / 2, 6 * kMiB),
                         [](const auto& info) { return std::to_string(info.param) + "_bytes"; });

TEST_P(ChangingInput, FailsNamingTheFileAndLeavesNothing) {
    const fs::path input = folder_ / "growing.log";
    const fs::path vault = folder_ / "vault";
    fs::create_directory(vault);
    const Bytes original = sample_bytes(GetParam());
    const bool read_ahead = GetParam() >= 4 * kMiB;

    // fclose flushes, so the new bytes are in the file before the callback returns and the reading
    // goes on.
    const auto append = [&](std::size_t count) {
        std::FILE* file = std::fopen(input.c_str(), "ab");
        const Bytes more = sample_bytes(count, 7);
        std::fwrite(more.data(), 1, more.size(), file);
        std::fclose(file);
    };
    const struct {
        const char* name;
        std::uint64_t at;  // bytes read when the file changes
        std::function<void()> change;
    } kCases[] = {
        {"emptied before the first read", 0, [&] { fs::resize_file(input, 0); }},
        {"cut short after a chunk", kMiB, [&] { fs::resize_file(input, kMiB + 10); }},
        {"grown after a chunk", kMiB, [&] { append(100); }},
        {"grown once all was read", original.size(), [&] { append(1); }},
    };
    for (const auto& c : kCases) {
        // Read ahead, all of it may be in before the file grows: the result is then the file
        // as it was, which is no fault.
        if (read_ahead && c.at == original.size()) continue;
        SCOPED_TRACE(c.name);
        // Written afresh, because the case before left the input cut or grown.
        write_file(input, original);
        bool changed = false;
        const ProgressFn change_once = [&](std::uint64_t done, std::uint64_t) {
            // Progress is reported repeatedly; without the flag a later report would append again.
            // With `at` 0 the very first report triggers the change.
            if (!changed && done >= c.at) {
                c.change();
                changed = true;
            }
            return true;
        };
        const auto result = encrypt_file(input, "Abcdefg!", vault, change_once);
        // If the threshold was never reached, the checks below would say nothing about a changing
        // file.
        ASSERT_TRUE(changed);
        ASSERT_FALSE(result.succeeded());
        EXPECT_EQ(result.kind, FileOutcome::Kind::failed);
        EXPECT_NE(result.reason.find("changed while being read"), std::string::npos)
            << result.reason;
        EXPECT_NE(result.reason.find(input.string()), std::string::npos) << result.reason;
        EXPECT_TRUE(listing(vault).empty());
    }
}

}  // namespace
}  // namespace cloakwing::test
