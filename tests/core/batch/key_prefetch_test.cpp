// Keys derived ahead on worker threads: they must give the same files as keys derived in
// turn, never serve a file whose salt changed since, come back in list order, stay within
// the look-ahead and stop with their owner.
#include "core/batch/key_prefetch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

#include "core/file_operations.h"
#include "tests/support/test_support.h"

namespace cloakwing::test {
namespace {

constexpr std::string_view kOtherPassword = "Zyxwvut?";

Bytes salt_of_file(const fs::path& path) {
    const Bytes file = bytes_of(read_file(path));
    return {file.begin(), file.begin() + static_cast<std::ptrdiff_t>(kSaltLength)};
}

Bytes bytes_in(const std::array<std::uint8_t, kSaltLength>& salt) {
    return {salt.begin(), salt.end()};
}

// The key made ahead for one file, which the test expects to exist.
PreparedKey made_for(KeyPrefetch& keys, std::size_t index) {
    MadeAhead made = keys.take(index);
    EXPECT_TRUE(made.ok()) << made.failure().text;
    if (!made || !made.value()) {
        ADD_FAILURE() << "nothing made ahead for file " << index;
        return {};
    }
    return std::move(*made.value());
}

class KeysMadeAhead : public TempFolderTest {
  protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        vault_ = folder_ / "vault";
        plain_ = folder_ / "plain";
        fs::create_directory(vault_);
        fs::create_directory(plain_);
    }

    // Encrypts `count` files of different sizes the usual way; returns the ".enc" paths.
    std::vector<fs::path> sealed_files(std::size_t count, std::string_view password) {
        std::vector<fs::path> sealed;
        for (std::size_t i = 0; i < count; ++i) {
            const fs::path input = folder_ / ("file" + std::to_string(i));
            write_file(input, sample_bytes(i * 1000, static_cast<std::uint32_t>(i)));
            const FileOutcome outcome = encrypt_file(input, password, vault_);
            EXPECT_EQ(outcome.kind, FileOutcome::Kind::written) << outcome.reason;
            sealed.push_back(outcome.written);
        }
        return sealed;
    }

    fs::path vault_;
    fs::path plain_;
};

TEST_F(KeysMadeAhead, EncryptFilesThatDecryptToTheSameBytes) {
    const std::size_t count = 4;
    KeyPrefetch keys(count, encryption_keys(kPassword));
    std::set<Bytes> salts;
    for (std::size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        const PreparedKey prepared = made_for(keys, i);
        salts.insert(bytes_in(prepared.salt));
        EXPECT_EQ(prepared.key, derive_key_bytes(kPassword, prepared.salt).value());

        const fs::path input = folder_ / ("note" + std::to_string(i));
        const Bytes plaintext = sample_bytes(i * 700, static_cast<std::uint32_t>(i));
        write_file(input, plaintext);
        const FileOutcome sealed = encrypt_file(input, kPassword, vault_, {}, prepared);
        ASSERT_EQ(sealed.kind, FileOutcome::Kind::written) << sealed.reason;
        EXPECT_EQ(salt_of_file(sealed.written), bytes_in(prepared.salt));

        const FileOutcome opened =
            decrypt_file(sealed.written, kPassword, plain_, WhenFolderRefuses::fail);
        ASSERT_EQ(opened.kind, FileOutcome::Kind::written) << opened.reason;
        EXPECT_EQ(bytes_of(read_file(opened.written)), plaintext);
    }
    EXPECT_EQ(salts.size(), count) << "every file needs a salt of its own";
}

TEST_F(KeysMadeAhead, DecryptEachFileWithTheKeyOfItsOwnSaltInListOrder) {
    const std::vector<fs::path> sealed = sealed_files(3, kPassword);
    KeyPrefetch keys(sealed.size(), decryption_keys(kPassword, sealed));
    for (std::size_t i = 0; i < sealed.size(); ++i) {
        SCOPED_TRACE(i);
        const PreparedKey prepared = made_for(keys, i);
        EXPECT_EQ(bytes_in(prepared.salt), salt_of_file(sealed[i]));
        const FileOutcome opened =
            decrypt_file(sealed[i], kPassword, plain_, WhenFolderRefuses::fail, {}, prepared);
        ASSERT_EQ(opened.kind, FileOutcome::Kind::written) << opened.reason;
        EXPECT_EQ(read_file(opened.written), read_file(folder_ / ("file" + std::to_string(i))));
    }
}

TEST_F(KeysMadeAhead, AFileReplacedAfterItsSaltWasReadIsDecryptedWithItsNewSalt) {
    const std::vector<fs::path> sealed = sealed_files(2, kPassword);
    KeyPrefetch keys(1, decryption_keys(kPassword, {sealed[0]}));
    const PreparedKey stale = made_for(keys, 0);
    // The same name now holds another file, under a salt of its own.
    fs::rename(sealed[1], sealed[0]);
    ASSERT_NE(salt_of_file(sealed[0]), bytes_in(stale.salt));

    const FileOutcome opened =
        decrypt_file(sealed[0], kPassword, plain_, WhenFolderRefuses::fail, {}, stale);
    ASSERT_EQ(opened.kind, FileOutcome::Kind::written) << opened.reason;
    EXPECT_EQ(read_file(opened.written), read_file(folder_ / "file1"));
}

TEST_F(KeysMadeAhead, AKeyUnderAWrongPasswordFailsAsTodayAndLeavesNothing) {
    struct Case {
        std::string_view given;
        const char* why;
    };
    const Case cases[] = {
        {kOtherPassword, "a wrong password fails with its key made ahead as without"},
        // Were a key made for this very salt derived again, the right password would open
        // the file, and the read-ahead would have bought nothing.
        {kPassword, "a key made for the file's salt is used as it is"},
    };
    const std::vector<fs::path> sealed = sealed_files(1, kPassword);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        KeyPrefetch keys(1, decryption_keys(kOtherPassword, sealed));
        const PreparedKey wrong = made_for(keys, 0);
        const FileOutcome opened =
            decrypt_file(sealed[0], c.given, plain_, WhenFolderRefuses::fail, {}, wrong);
        EXPECT_EQ(opened.kind, FileOutcome::Kind::wrong_password_or_damaged);
        EXPECT_TRUE(listing(plain_).empty());
    }
}

TEST_F(KeysMadeAhead, FilesThatCannotBeReadAheadTakeTheUsualPath) {
    ASSERT_EQ(mkfifo((folder_ / "pipe.enc").c_str(), 0600), 0);
    fs::create_directory(folder_ / "folder.enc");
    write_file(folder_ / "short.enc", bytes_of("too short"));
    write_file(folder_ / "named.txt", sample_bytes(100));
    struct Case {
        const char* name;
        FileOutcome::Kind usual;
        const char* why;
    };
    const Case cases[] = {
        {"gone.enc", FileOutcome::Kind::not_a_file, "missing"},
        {"pipe.enc", FileOutcome::Kind::not_a_file, "opening a FIFO must not wait for a writer"},
        {"folder.enc", FileOutcome::Kind::not_a_file, "a folder"},
        {"short.enc", FileOutcome::Kind::wrong_password_or_damaged, "shorter than a salt"},
        {"named.txt", FileOutcome::Kind::not_encrypted_name, "no key for what is refused anyway"},
    };
    std::vector<fs::path> inputs;
    for (const Case& c : cases) inputs.push_back(folder_ / c.name);
    KeyPrefetch keys(inputs.size(), decryption_keys(kPassword, inputs));
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(cases[i].why);
        MadeAhead made = keys.take(i);
        ASSERT_TRUE(made.ok()) << made.failure().text;
        EXPECT_FALSE(made.value().has_value());
        const FileOutcome opened =
            decrypt_file(inputs[i], kPassword, plain_, WhenFolderRefuses::fail, {}, made.value());
        EXPECT_EQ(opened.kind, cases[i].usual);
    }
    EXPECT_TRUE(listing(plain_).empty());
}

// A file that cannot be read ahead among others: each key made must be the key of its own
// file, not of the next readable one, or every file after it derives again.
TEST_F(KeysMadeAhead, AnUnreadableFileAmongOthersLeavesEveryKeyWithItsOwnFile) {
    const std::vector<fs::path> sealed = sealed_files(2, kPassword);
    const std::vector<fs::path> inputs = {folder_ / "gone.enc", sealed[0], sealed[1]};
    const std::vector<MadeAhead> made = decryption_keys(kPassword, inputs)(0, inputs.size());
    ASSERT_EQ(made.size(), inputs.size());
    ASSERT_TRUE(made[0].ok());
    EXPECT_FALSE(made[0].value().has_value());
    for (std::size_t i = 1; i < inputs.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(made[i].ok()) << made[i].failure().text;
        ASSERT_TRUE(made[i].value().has_value());
        EXPECT_EQ(bytes_in(made[i].value()->salt), salt_of_file(inputs[i]));
    }
}

// ---- the workers, with a stand-in for the derivation ------------------------------------

PreparedKey marked(std::size_t index) {
    PreparedKey key;
    key.salt[0] = static_cast<std::uint8_t>(index);
    return key;
}

// A maker from what it does for each file of the turn a worker takes.
template <class EachFile>
KeyMaker per_file(EachFile each_file) {
    return [each_file](std::size_t first, std::size_t count) {
        std::vector<MadeAhead> made;
        for (std::size_t i = first; i < first + count; ++i) made.push_back(each_file(first, i));
        return made;
    };
}

TEST(KeyPrefetchWorkers, HandBackKeysInListOrderWhateverOrderTheyFinishIn) {
    // The first worker's keys are held back until the second worker has made its own.
    std::mutex mutex;
    std::condition_variable later_done;
    bool later_made = false;
    KeyMaker make = per_file([&](std::size_t first, std::size_t index) -> MadeAhead {
        std::unique_lock lock(mutex);
        if (first == 0) later_done.wait(lock, [&] { return later_made; });
        if (first > 0) {
            later_made = true;
            later_done.notify_all();
        }
        return std::optional<PreparedKey>(marked(index));
    });
    const std::size_t count = 6;
    KeyPrefetch keys(count, make);
    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(made_for(keys, i).salt[0], i);
    }
}

TEST(KeyPrefetchWorkers, GiveEachFileItsKeyWhenSeveralThreadsTakeThemOutOfOrder) {
    // Files worked on at once ask for their keys in whatever order their threads get there.
    const KeyMaker make = per_file([](std::size_t, std::size_t index) -> MadeAhead {
        return std::optional<PreparedKey>(marked(index));
    });
    const std::size_t count = 40;
    KeyPrefetch keys(count, make);
    std::vector<std::thread> takers;
    std::vector<std::size_t> seen(count);
    for (std::size_t first : {std::size_t{1}, std::size_t{0}}) {
        takers.emplace_back([&, first] {
            for (std::size_t i = first; i < count; i += 2) seen[i] = made_for(keys, i).salt[0];
        });
    }
    for (std::thread& taker : takers) taker.join();
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(seen[i], i);
}

TEST(KeyPrefetchWorkers, MakeNothingBeyondTheLookAheadAndStopWithTheirOwner) {
    std::atomic<std::size_t> highest{0};
    std::atomic<int> busy{0};
    std::atomic<int> made{0};
    KeyMaker make = per_file([&](std::size_t, std::size_t index) -> MadeAhead {
        ++busy;
        std::size_t seen = highest.load();
        while (index > seen && !highest.compare_exchange_weak(seen, index)) {
        }
        ++made;
        --busy;
        return std::optional<PreparedKey>(marked(index));
    });
    const std::size_t look_ahead = 2;
    {
        KeyPrefetch keys(1000, make, worker_count(), look_ahead);
        made_for(keys, 0);
        made_for(keys, 1);
        // What a Cancel on the second file does: the loop ends, its prefetch goes.
    }
    EXPECT_EQ(busy.load(), 0) << "a worker outlived its prefetch";
    EXPECT_LE(highest.load(), 1 + look_ahead);
    EXPECT_LE(made.load(), static_cast<int>(2 + look_ahead));
}

TEST(KeyPrefetchWorkers, GiveNothingOnceStopped) {
    KeyMaker make = per_file([](std::size_t, std::size_t index) -> MadeAhead {
        return std::optional<PreparedKey>(marked(index));
    });
    KeyPrefetch keys(10, make, worker_count(), 0);
    keys.stop();
    // A key nobody made after the stop is not waited for: the file derives its own.
    const MadeAhead made = keys.take(5);
    ASSERT_TRUE(made.ok());
    EXPECT_FALSE(made.value().has_value());
}

TEST(KeyPrefetchWorkers, WhatAWorkerThrowsIsTheFailureOfTheFilesItWasMaking) {
    struct Case {
        std::function<void()> trouble;
        const char* reason;
    };
    const Case cases[] = {
        {[] { throw std::bad_alloc(); }, "out of memory"},
        {[] { throw std::runtime_error("boom"); }, "unexpected failure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const std::size_t count = 3;
        // Only the turn that holds the first file goes wrong; the last file is in another.
        KeyMaker make = per_file([&](std::size_t first, std::size_t index) -> MadeAhead {
            if (first == 0) c.trouble();
            return std::optional<PreparedKey>(marked(index));
        });
        KeyPrefetch keys(count, make);
        for (std::size_t i = 0; i < count; ++i) {
            const MadeAhead made = keys.take(i);
            if (made) {
                EXPECT_EQ(made.value().value().salt[0], i);
            }
            const FileOutcome outcome =
                made ? FileOutcome(FileOutcome::Kind::written) : FileOutcome(made.failure());
            if (i == 0) {
                EXPECT_EQ(outcome.kind, FileOutcome::Kind::failed);
                EXPECT_EQ(outcome.reason, c.reason);
            }
            if (i == count - 1) {
                EXPECT_EQ(outcome.kind, FileOutcome::Kind::written);
            }
        }
    }
}

TEST(KeyPrefetchWorkersDeathTest, StopTheProgramWhenAFileIsAskedForTwice) {
    // The second wait would never end: a key is made once.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const KeyMaker make = per_file([](std::size_t, std::size_t index) -> MadeAhead {
        return std::optional<PreparedKey>(marked(index));
    });
    const std::pair<std::size_t, std::size_t> cases[] = {{0, 0}, {2, 2}};
    for (const auto& [first, second] : cases) {
        SCOPED_TRACE(std::to_string(first) + " then " + std::to_string(second));
        EXPECT_DEATH(
            {
                KeyPrefetch keys(4, make);
                (void)keys.take(first);
                (void)keys.take(second);
            },
            "each index once");
    }
}

TEST(KeysSideBySide, AreTheKeysOfEachSaltAlone) {
    // Three salts: a pair derived side by side and one alone; the same salt twice in a pair.
    const std::vector<Salt> salts = {Salt{1, 2, 3}, Salt{}, Salt{0xff, 0xee}, Salt{0xff, 0xee}};
    for (const std::size_t count : {std::size_t{3}, std::size_t{4}}) {
        const std::span<const Salt> some(salts.data(), count);
        const auto prepared = prepare_keys(kPassword, some);
        ASSERT_EQ(prepared.size(), count);
        for (std::size_t i = 0; i < count; ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(prepared[i].ok()) << prepared[i].failure().text;
            EXPECT_EQ(prepared[i].value().salt, salts[i]);
            EXPECT_EQ(prepared[i].value().key, derive_key_bytes(kPassword, salts[i]).value());
        }
    }
}

}  // namespace
}  // namespace cloakwing::test
