// What the batch hands on about a source: its identity only when the source was the same
// before and after its file was processed, so Delete never removes content written meanwhile.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "core/batch/batch.h"
#include "tests/support/test_support.h"

namespace cloakwing::test {
namespace {

// Runs each file's work as it is; while an output is read back, `meanwhile` may change the
// source, as an editor saving it during its encryption would.
class EditingSink final : public BatchSink {
  public:
    EditingSink(fs::path source, bool edits) : source_(std::move(source)), edits_(edits) {}

    bool starting(std::size_t, const fs::path&) override { return true; }
    FileOutcome run(std::size_t, const fs::path&, const FileWork& work) override {
        return work([](std::uint64_t, std::uint64_t) { return true; });
    }
    void verifying(std::size_t) override {
        if (edits_) std::ofstream(source_, std::ios::app) << "a line saved during the run\n";
    }
    void finished(const FileReport& report) override {
        outcome = report.outcome.kind;
        source_as_read = report.source_as_read;
    }

    FileOutcome::Kind outcome = FileOutcome::Kind::failed;
    std::optional<FileIdentity> source_as_read;

  private:
    fs::path source_;
    bool edits_;
};

using BatchSourceIdentity = TempFolderTest;

TEST_F(BatchSourceIdentity, IsHandedOnOnlyWhenTheSourceStayedTheSame) {
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "edited while its output was read back" : "left alone");
        const fs::path source = folder_ / (edited ? "edited.txt" : "alone.txt");
        write_file(source, bytes_of("first version\n"));
        BatchRequest request;
        request.files = {source};
        request.folder = folder_ / "out";
        fs::create_directories(request.folder);
        request.read_back = ReadBack::verify;
        EditingSink sink(source, edited);

        EXPECT_EQ(run_batch(request, kPassword, sink), 0u);

        EXPECT_EQ(sink.outcome, FileOutcome::Kind::written);
        if (edited) {
            EXPECT_FALSE(sink.source_as_read);
        } else {
            ASSERT_TRUE(sink.source_as_read);
            EXPECT_TRUE(*sink.source_as_read == *identity_of(source));
        }
    }
}

}  // namespace
}  // namespace cloakwing::test
