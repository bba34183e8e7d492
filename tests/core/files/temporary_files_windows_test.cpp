// Our named temporaries on Windows: hidden and open to their owner alone while they exist, the
// output shown once it has its name, and the sweep that removes a dead writer's files and no
// one else's. A writer holds its files open shared with no one; closing them is what its
// death does.
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "core/files/file_io.h"
#include "core/files/platform.h"
#include "core/files/temporary_files.h"
#include "tests/support/test_files.h"

namespace cloakwing {
namespace {

namespace fs = std::filesystem;
using testing_support::listing;
using testing_support::ours_in;
using testing_support::read_file;
using testing_support::ScratchFolder;
using testing_support::write_file;

constexpr std::string_view kTemporary = ".cloakwing-0123456789ab.part";
constexpr std::string_view kMark = ".cloakwing-0123456789ab.lock";

bool is_hidden(const fs::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
}

struct LocalFreed {
    void operator()(void* memory) const { LocalFree(memory); }
};

// The user who runs us, as "S-1-5-21-...".
std::string our_user() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    auto user = std::make_unique<unsigned char[]>(size);
    char* sid = nullptr;
    std::string text;
    if (GetTokenInformation(token, TokenUser, user.get(), size, &size) &&
        ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(user.get())->User.Sid, &sid)) {
        text = sid;
        LocalFree(sid);
    }
    CloseHandle(token);
    return text;
}

// Everyone the file's access rules let in, as "S-1-..." each.
std::set<std::string> let_in(const fs::path& path) {
    PACL rules = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &rules, nullptr, &descriptor) != ERROR_SUCCESS) {
        return {"(no rules read)"};
    }
    const std::unique_ptr<void, LocalFreed> freed(descriptor);
    if (rules == nullptr) return {"(no rules: everyone)"};
    std::set<std::string> whom;
    for (WORD i = 0; i < rules->AceCount; ++i) {
        void* rule = nullptr;
        if (!GetAce(rules, i, &rule) ||
            static_cast<ACE_HEADER*>(rule)->AceType != ACCESS_ALLOWED_ACE_TYPE) {
            continue;
        }
        char* sid = nullptr;
        if (ConvertSidToStringSidA(&static_cast<ACCESS_ALLOWED_ACE*>(rule)->SidStart, &sid)) {
            whom.insert(sid);
            LocalFree(sid);
        }
    }
    return whom;
}

// Whether nobody but the user who runs us may open the file. The system's own account
// (S-1-5-18) is let through too: Windows leaves it out of our rules, but Wine keeps no rules
// and shows the Unix owner's mode bits as rules for the owner and the system; others' bits
// show as a rule for everyone (S-1-1-0), so a file open to others still fails here.
::testing::AssertionResult only_its_owner_may_open(const fs::path& path) {
    const std::string user = our_user();
    for (const std::string& sid : let_in(path)) {
        if (sid != user && sid != "S-1-5-18") {
            return ::testing::AssertionFailure() << path << " lets in " << sid;
        }
    }
    return ::testing::AssertionSuccess();
}

class WindowsTemporaries : public ::testing::Test {
  protected:
    // The sweep runs whenever an output is made in the folder.
    static void sweep(const fs::path& folder) { ASSERT_TRUE(OutputFile::create_in(folder).ok()); }
    // A dead writer's files, left as it was killed: written and closed, hidden as ours are.
    static void leave(const fs::path& path, std::string_view text) {
        write_file(path, text);
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN);
    }

    ScratchFolder scratch_;
    const fs::path& folder_ = scratch_.path();
};

TEST_F(WindowsTemporaries, AreHiddenAndOwnerOnlyWhileWrittenAndTheOutputIsShown) {
    // A file made the ordinary way is open to others, or the check below would prove nothing.
    write_file(folder_ / "ordinary.txt", "text");
    ASSERT_FALSE(only_its_owner_may_open(folder_ / "ordinary.txt"));
    fs::remove(folder_ / "ordinary.txt");

    auto output = OutputFile::create_in(folder_);
    ASSERT_TRUE(output.ok()) << output.failure().text;
    ASSERT_TRUE(output.value().write("plaintext").ok());
    const fs::path temporary = ours_in(folder_, ".part");
    const fs::path mark = ours_in(folder_, ".lock");
    ASSERT_FALSE(temporary.empty());
    ASSERT_FALSE(mark.empty());
    EXPECT_TRUE(is_hidden(temporary));
    EXPECT_TRUE(is_hidden(mark));
    EXPECT_TRUE(only_its_owner_may_open(temporary));
    EXPECT_TRUE(only_its_owner_may_open(mark));

    // Its writer is alive: the sweep passes it by.
    sweep(folder_);
    EXPECT_EQ(listing(folder_),
              (std::set<std::string>{temporary.filename().string(), mark.filename().string()}));

    const auto written = output.value().commit("notes.txt");
    ASSERT_TRUE(written.ok()) << written.failure().text;
    EXPECT_EQ(listing(folder_), std::set<std::string>{"notes.txt"});
    EXPECT_EQ(read_file(written.value().path), "plaintext");
    EXPECT_FALSE(is_hidden(written.value().path));
    EXPECT_TRUE(only_its_owner_may_open(written.value().path));
}

TEST_F(WindowsTemporaries, AFailedOutputTakesItsTemporaryAndItsMarkWithIt) {
    {
        auto output = OutputFile::create_in(folder_);
        ASSERT_TRUE(output.ok()) << output.failure().text;
        ASSERT_TRUE(output.value().write("plaintext").ok());
        ASSERT_EQ(listing(folder_).size(), 2u);
    }
    EXPECT_EQ(listing(folder_), std::set<std::string>{});
}

// What a killed writer leaves, and what merely looks like it: only files with our mark go.
TEST_F(WindowsTemporaries, TheSweepRemovesADeadWritersFilesAndNothingElse) {
    const struct {
        const char* left;
        std::optional<std::string_view> mark;  // the mark's text; none: no mark
        bool temporary;
        bool swept;
    } kCases[] = {
        {"killed while writing", platform::kMarkText, true, true},
        {"killed after the mark, before the temporary", platform::kMarkText, false, true},
        {"killed before writing the mark", "", false, true},
        {"a file named like a temporary, with no mark", std::nullopt, true, false},
        {"a mark with another text than ours", "someone else's\n", true, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.left);
        const fs::path folder = folder_ / c.left;
        fs::create_directory(folder);
        if (c.mark) leave(folder / kMark, *c.mark);
        if (c.temporary) leave(folder / kTemporary, "plaintext");
        const std::set<std::string> before = listing(folder);

        sweep(folder);
        EXPECT_EQ(listing(folder), c.swept ? std::set<std::string>{} : before);
        if (c.temporary && !c.swept) {
            EXPECT_EQ(read_file(folder / kTemporary), "plaintext");
        }
    }
}

// Whoever else has the temporary open, its owner may still be writing through them: it stays.
TEST_F(WindowsTemporaries, TheSweepLeavesATemporarySomeoneHoldsOpen) {
    leave(folder_ / kMark, platform::kMarkText);
    leave(folder_ / kTemporary, "plaintext");
    const HANDLE reader = CreateFileW((folder_ / kTemporary).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    sweep(folder_);
    EXPECT_EQ(listing(folder_),
              (std::set<std::string>{std::string(kMark), std::string(kTemporary)}));
    CloseHandle(reader);
    sweep(folder_);
    EXPECT_EQ(listing(folder_), std::set<std::string>{});
}

}  // namespace
}  // namespace cloakwing
