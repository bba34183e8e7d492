// An output is offered as written only once what lies on the disk has been read back and
// proven: a disk that gives back other bytes than were written fails the file, and nothing
// stands under its final name.
#include <gtest/gtest.h>

#include <functional>

#include "core/batch/batch.h"
#include "core/file_operations.h"
#include "core/files/file_names.h"
#include "tests/core/resources/faulty_read_back.h"
#include "tests/support/test_support.h"

namespace cloakwing::test {
namespace {

constexpr std::string_view kPassword = "Abcdefg!";
// Large enough to span several pieces of the read-back, with an odd tail.
constexpr std::size_t kLength = 3 * 512 * 1024 + 777;

struct Damage {
    const char* name;
    ReadBackDamage damage;
    std::uint64_t at;
};
// The offsets derive from the plaintext's length, 1573641 bytes, so each lies inside the decrypted
// output: 3 near its start, then 393410, 524547 and 786820, and 1573639 for the last byte but one.
constexpr Damage kDamages[] = {
    {"a byte flipped in the salt", ReadBackDamage::flipped_byte, 3},
    {"a byte flipped in the token", ReadBackDamage::flipped_byte, kLength / 2},
    {"a byte flipped in the last block", ReadBackDamage::flipped_byte, kLength - 2},
    {"a block lost", ReadBackDamage::lost_block, kLength / 3},
    {"a short read", ReadBackDamage::short_read, kLength / 4},
};

// Each damage, to a temporary with no name and to a named one.
std::vector<std::pair<Damage, Temporaries>> every_case() {
    std::vector<std::pair<Damage, Temporaries>> cases;
    for (const Damage& damage : kDamages) {
        for (const Temporaries temporaries : {Temporaries::nameless, Temporaries::named}) {
            cases.emplace_back(damage, temporaries);
        }
    }
    return cases;
}

// Encrypted inputs go to vault_ and the runs that must fail write to out_, so an empty out_
// afterwards shows that neither an output nor a temporary was left.
class ReadingBack : public TempFolderTest {
  protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        plain_ = folder_ / "notes.bin";
        write_file(plain_, sample_bytes(kLength));
        fs::create_directory(vault_ = folder_ / "vault");
        fs::create_directory(out_ = folder_ / "out");
    }
    // Makes an encrypted input with no read-back asked for. The check is an EXPECT because gtest's
    // ASSERT returns without a value, which a function returning a path cannot do.
    fs::path encrypted() {
        const FileOutcome sealed = encrypt_file(plain_, kPassword, vault_);
        EXPECT_TRUE(sealed.succeeded()) << sealed.reason;
        return sealed.written;
    }
    fs::path plain_, vault_, out_;
};

// An empty optional, so no key comes prepared; it fills the place ahead of the verification
// argument.
const MadeAhead kNoKey = std::optional<PreparedKey>();
const Verification kVerify{cloakwing::ReadBack::verify, {}};

TEST_F(ReadingBack, AnOutputThatReadsBackIntactIsWrittenAndTheStartIsTold) {
    int told = 0;
    // One counter serves both operations, so the 2 expected below stands for one call from
    // encrypting and one from decrypting.
    const Verification counting{cloakwing::ReadBack::verify, [&told] { ++told; }};
    const FileOutcome sealed = encrypt_file(plain_, kPassword, out_, {}, kNoKey, counting);
    ASSERT_TRUE(sealed.succeeded()) << sealed.reason;
    const FileOutcome opened = decrypt_file(sealed.written, kPassword, vault_,
                                            WhenFolderRefuses::fail, {}, kNoKey, counting);
    ASSERT_TRUE(opened.succeeded()) << opened.reason;
    EXPECT_EQ(bytes_of(read_file(opened.written)), sample_bytes(kLength));
    EXPECT_EQ(told, 2);
}

TEST_F(ReadingBack, AnOutputThatReadsBackOtherwiseFailsAndLeavesNothing) {
    // Sealed before any fault is alive, so that decrypting fails over its own output and not over
    // a bad input.
    const fs::path sealed = encrypted();
    const struct {
        const char* name;
        fs::path input;
        std::function<FileOutcome()> make;
        std::string_view failure;
    } kWays[] = {
        {"encrypting", plain_,
         [&] { return encrypt_file(plain_, kPassword, out_, {}, kNoKey, kVerify); },
         "the encrypted file did not read back correctly"},
        {"decrypting", sealed,
         [&] {
             return decrypt_file(sealed, kPassword, out_, WhenFolderRefuses::fail, {}, kNoKey,
                                 kVerify);
         },
         "the decrypted file did not read back correctly"},
    };
    for (const auto& way : kWays) {
        // Kept to show after each run that a failed output leaves its source byte for byte as it
        // was.
        const Bytes input = bytes_of(read_file(way.input));
        for (const auto& [damage, temporaries] : every_case()) {
            SCOPED_TRACE(std::string(way.name) + ", " + damage.name +
                         (temporaries == Temporaries::named ? ", named" : ""));
            // Declared outside the block because the checks need it once the fault has ended, when
            // files can be read back undamaged.
            FileOutcome made{FileOutcome::Kind::failed};
            {
                const ReadBackFault fault(damage.damage, damage.at, temporaries);
                made = way.make();
                // Without a damaged read the failure would have come from something else, and the
                // case would prove nothing.
                EXPECT_GT(ReadBackFault::damaged_reads(), 0) << "the output was never read back";
            }
            EXPECT_EQ(made.kind, FileOutcome::Kind::failed);
            EXPECT_NE(made.reason.find(way.failure), std::string::npos) << made.reason;
            // Covers the final name and a leftover temporary alike, and means the next case starts
            // with an empty folder.
            EXPECT_TRUE(listing(out_).empty());
            EXPECT_EQ(bytes_of(read_file(way.input)), input);
        }
    }
}

// Without the read-back the same disk goes unnoticed: the file is offered as written.
TEST_F(ReadingBack, UnverifiedOutputsDoNotReadTheDiskBack) {
    const ReadBackFault fault(ReadBackDamage::flipped_byte, kLength / 2);
    const FileOutcome sealed = encrypt_file(plain_, kPassword, out_);
    EXPECT_TRUE(sealed.succeeded()) << sealed.reason;
    EXPECT_EQ(ReadBackFault::damaged_reads(), 0);
}

TEST_F(ReadingBack, ACancelWhileReadingBackLeavesNothing) {
    bool reading_back = false;
    const Verification noting{cloakwing::ReadBack::verify,
                              [&reading_back] { reading_back = true; }};
    // A false return cancels. The flag turns only when the read-back starts, so progress calls
    // made while encrypting let the work go on, and the next one after that stops it.
    const ProgressFn stop_in_read_back = [&](std::uint64_t, std::uint64_t) {
        return !reading_back;
    };
    const FileOutcome sealed =
        encrypt_file(plain_, kPassword, out_, stop_in_read_back, kNoKey, noting);
    // Tells this cancel from one that came before the read-back began.
    EXPECT_TRUE(reading_back);
    EXPECT_EQ(sealed.kind, FileOutcome::Kind::cancelled);
    EXPECT_TRUE(listing(out_).empty());
}

// The batch asks for the read-back when its request does, for each file, and tells its sink.
TEST_F(ReadingBack, ABatchProvesEachFileAndAFailedOneIsNoSuccess) {
    // Runs each file's work on the spot and keeps what the batch reports, in the order it comes.
    class Recording final : public BatchSink {
      public:
        bool starting(std::size_t, const fs::path&) override { return true; }
        FileOutcome run(std::size_t, const fs::path&, const FileWork& work) override {
            return work({});
        }
        void verifying(std::size_t index) override { verified.push_back(index); }
        void finished(const FileReport& report) override { kinds.push_back(report.outcome.kind); }
        std::vector<std::size_t> verified;
        std::vector<FileOutcome::Kind> kinds;
    } sink;
    // The same file twice makes two separate jobs, index 0 and index 1: the failure of the first
    // must not keep the second from being tried.
    const BatchRequest request{Direction::encrypt,
                               {plain_, plain_},
                               out_,
                               WhenFolderRefuses::fail,
                               cloakwing::ReadBack::verify};
    {
        const ReadBackFault fault(ReadBackDamage::short_read, kLength / 2);
        run_batch(request, kPassword, sink);
    }
    EXPECT_EQ(sink.verified, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(sink.kinds, (std::vector<FileOutcome::Kind>{FileOutcome::Kind::failed,
                                                          FileOutcome::Kind::failed}));
    EXPECT_TRUE(listing(out_).empty());
}

}  // namespace
}  // namespace cloakwing::test
