#pragma once
// Derives the keys of the next files on other threads while the current file is written, so
// that a list of small files costs about one derivation per core instead of one each in turn.
//
// Keys are made in list order, at most `look_ahead` files beyond the one the caller has last
// asked for: a Cancel wastes no more than that. Each worker takes two files at a time, whose
// keys it derives side by side. The workers stop and are joined when the object goes, so none
// outlives the loop it serves.

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "core/base/result.h"
#include "core/keys/prepared_key.h"

namespace cloakwing {

// Makes the keys of the `count` files from index `first` of the list, one result for each;
// called on the worker threads.
using KeyMaker = std::function<std::vector<MadeAhead>(std::size_t first, std::size_t count)>;

// The makers for the two directions. Each keeps its own copy of the password, wiped when the
// last copy of the maker goes.
KeyMaker encryption_keys(std::string_view password_utf8);
KeyMaker decryption_keys(std::string_view password_utf8, std::vector<std::filesystem::path> inputs);

class KeyPrefetch {
  public:
    // One worker per core of a small machine, each with a pair of files in hand and one more
    // pair ready to take.
    static constexpr std::size_t kWorkers = 2;
    static constexpr std::size_t kFilesPerTurn = 2;
    static constexpr std::size_t kLookAhead = kWorkers * kFilesPerTurn + 1;

    KeyPrefetch(std::size_t count, KeyMaker make, std::size_t workers = kWorkers,
                std::size_t look_ahead = kLookAhead);
    KeyPrefetch(const KeyPrefetch&) = delete;
    KeyPrefetch& operator=(const KeyPrefetch&) = delete;
    ~KeyPrefetch();

    // Waits for the key of file `index` and lets the workers move on past it. Indices are
    // asked for in order, each once (checked: a second wait for one would never end). Gives
    // none once stopped or when no worker could start.
    MadeAhead take(std::size_t index);
    // Makes no more keys; returns once no worker is deriving any more.
    void stop();

  private:
    void work();
    std::size_t files_to_take() const;
    std::vector<MadeAhead> make_guarded(std::size_t first, std::size_t count) const;

    KeyMaker make_;
    std::size_t look_ahead_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::optional<MadeAhead>> made_;
    std::size_t next_to_make_ = 0;
    std::size_t asked_for_ = 0;
    std::size_t next_to_take_ = 0;  // every index below it has been taken or passed over
    bool stopping_ = false;
    std::vector<std::thread> workers_;  // last: started once everything above exists
};

}  // namespace cloakwing
