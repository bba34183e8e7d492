// Several files of a list under way at once, yet named and shown in the list's order, no more
// of them under way than the batch allows, and a Cancel leaves nothing of those not yet shown.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/batch/batch.h"
#include "core/files/file_names.h"
#include "tests/support/test_support.h"

namespace cloakwing::test {
namespace {

constexpr std::size_t kAtOnce = 3;
constexpr std::size_t kFiles = 8;

// The outputs this process holds open in `folder`: one for each file under way, whether its
// temporary has a name or none.
std::size_t outputs_open_in(const fs::path& folder) {
    const std::string inside = folder.string() + "/";
    std::size_t open = 0;
    for (const auto& descriptor : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = fs::read_symlink(descriptor.path(), error).string();
        // A named temporary's mark is held open beside it.
        if (!error && target.starts_with(inside) && !target.ends_with(".lock")) ++open;
    }
    return open;
}

// Waits until `count` outputs are open in `folder`, failing if ever more are. The wait ends
// by itself once the files behind a held one are all waiting for their turn.
::testing::AssertionResult outputs_reach(const fs::path& folder, std::size_t count) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (;;) {
        const std::size_t open = outputs_open_in(folder);
        if (open > count) return ::testing::AssertionFailure() << open << " files under way";
        if (open == count) return ::testing::AssertionSuccess();
        if (std::chrono::steady_clock::now() > give_up) {
            return ::testing::AssertionFailure() << "only " << open << " files under way";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// What the front end does with the second file once the first one's box was read.
enum class Then { go_on, interrupt, cancel };

// Keeps the first file's box open, as a user reading it would, until the files behind it are
// all under way; then goes on with the second as `then_` says.
class HoldingSink final : public BatchSink {
  public:
    HoldingSink(fs::path out, Then then) : out_(std::move(out)), then_(then) {}

    bool starting(std::size_t index, const fs::path&) override {
        return !(index == 1 && then_ == Then::interrupt);
    }
    FileOutcome run(std::size_t index, const fs::path&, const FileWork& work) override {
        const bool cancel = index == 1 && then_ == Then::cancel;
        return work([cancel](std::uint64_t, std::uint64_t) { return !cancel; });
    }
    void verifying(std::size_t) override {}
    void finished(const FileReport& report) override {
        shown.emplace_back(report.index, report.outcome.kind);
        if (report.index != 0) return;
        while_held = outputs_reach(out_, kAtOnce);
        named_while_held = listing(out_);
    }

    std::vector<std::pair<std::size_t, FileOutcome::Kind>> shown;
    ::testing::AssertionResult while_held = ::testing::AssertionFailure() << "never held";
    std::set<std::string> named_while_held;

  private:
    fs::path out_;
    Then then_;
};

class FilesAtOnce : public TempFolderTest, public ::testing::WithParamInterface<Direction> {
  protected:
    // Files of one name from folders of their own, so that their outputs' names are numbered
    // in the order they are named; each holds its place in the list.
    void SetUp() override {
        TempFolderTest::SetUp();
        out_ = folder_ / "out";
        fs::create_directory(out_);
        for (std::size_t i = 0; i < kFiles; ++i) {
            const fs::path from = folder_ / ("from" + std::to_string(i));
            fs::create_directory(from);
            write_file(from / "same.txt", content_of(i));
            request_.files.push_back(from / "same.txt");
            if (GetParam() == Direction::decrypt) {
                const FileOutcome sealed = encrypt_file(from / "same.txt", kPassword, from);
                ASSERT_EQ(sealed.kind, FileOutcome::Kind::written) << sealed.reason;
                request_.files.back() = sealed.written;
            }
        }
        request_.direction = GetParam();
        request_.folder = out_;
        request_.files_at_once = kAtOnce;
    }

    static std::string content_of(std::size_t index) {
        return "file number " + std::to_string(index) + " of the list\n";
    }
    // The name the output of the `index`th file of the list takes.
    std::string output_name(std::size_t index) const {
        const std::string name = GetParam() == Direction::encrypt ? "same.txt.enc" : "same.txt";
        return index == 0 ? name : numbered_name(name, static_cast<int>(index) + 1);
    }
    std::string plaintext_of(const fs::path& output) {
        if (GetParam() == Direction::decrypt) return read_file(output);
        const fs::path opened = folder_ / ("opened" + output.filename().string());
        fs::create_directory(opened);
        const FileOutcome plain = decrypt_file(output, kPassword, opened);
        EXPECT_EQ(plain.kind, FileOutcome::Kind::written) << plain.reason;
        return read_file(plain.written);
    }

    fs::path out_;
    BatchRequest request_;
};

TEST_P(FilesAtOnce, AreNamedAndShownInListOrderWhileTheNextOnesWait) {
    HoldingSink sink(out_, Then::go_on);

    EXPECT_EQ(run_batch(request_, kPassword, sink), 0u);

    EXPECT_TRUE(sink.while_held);
    // While the first file's box waited, the files behind it were written but not named.
    EXPECT_EQ(sink.named_while_held, std::set<std::string>{output_name(0)});
    ASSERT_EQ(sink.shown.size(), kFiles);
    for (std::size_t i = 0; i < kFiles; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sink.shown[i], std::make_pair(i, FileOutcome::Kind::written));
        EXPECT_EQ(plaintext_of(out_ / output_name(i)), content_of(i));
    }
    EXPECT_EQ(listing(out_).size(), kFiles) << "only the outputs, no temporary";
}

TEST_P(FilesAtOnce, ACancelLeavesNothingOfTheFilesNotYetShown) {
    const std::pair<Then, std::vector<std::pair<std::size_t, FileOutcome::Kind>>> cases[] = {
        // Ctrl-C while the first file's line was printed.
        {Then::interrupt, {{0, FileOutcome::Kind::written}}},
        // Cancel in the second file's progress window.
        {Then::cancel, {{0, FileOutcome::Kind::written}, {1, FileOutcome::Kind::cancelled}}},
    };
    for (const auto& [then, shown] : cases) {
        SCOPED_TRACE(then == Then::interrupt ? "interrupted" : "cancelled");
        fs::remove_all(out_);
        fs::create_directory(out_);
        HoldingSink sink(out_, then);

        EXPECT_EQ(run_batch(request_, kPassword, sink), kFiles - 1);

        EXPECT_TRUE(sink.while_held);
        EXPECT_EQ(sink.shown, shown);
        EXPECT_EQ(listing(out_), std::set<std::string>{output_name(0)});
        EXPECT_EQ(outputs_open_in(out_), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(BothWays, FilesAtOnce,
                         ::testing::Values(Direction::encrypt, Direction::decrypt),
                         [](const auto& info) {
                             return info.param == Direction::encrypt ? "encrypting" : "decrypting";
                         });

}  // namespace
}  // namespace cloakwing::test
