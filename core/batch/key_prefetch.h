#pragma once
// Derives the keys of the next files on other threads while the current file is written, so
// that a list of small files costs about one derivation per core instead of one each in turn.
//
// Keys are made in list order, at most `look_ahead` files beyond the one the caller has last
// asked for: a Cancel wastes no more than that. The files go to the workers through a work
// queue, one worker per core; each takes two at a time, whose keys it derives side by side.
// The workers stop and are joined when the object goes, so none outlives the batch it serves.

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "core/base/result.h"
#include "core/base/work_queue.h"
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
    // Each worker takes a pair of files at a time, whose keys it derives side by side.
    static constexpr std::size_t kFilesPerTurn = 2;
    // Every worker with a pair in hand and one more file ready to take.
    static std::size_t look_ahead_for(std::size_t workers) { return workers * kFilesPerTurn + 1; }

    // `workers` threads, one per core by default (worker_count()).
    explicit KeyPrefetch(std::size_t count, KeyMaker make);
    KeyPrefetch(std::size_t count, KeyMaker make, std::size_t workers, std::size_t look_ahead);
    KeyPrefetch(const KeyPrefetch&) = delete;
    KeyPrefetch& operator=(const KeyPrefetch&) = delete;
    ~KeyPrefetch();

    // Waits for the key of file `index` and lets the workers move on past it. Callable from
    // several threads; each index is asked for once (checked: a second wait for one would
    // never end). Gives none once stopped or when no worker could start.
    MadeAhead take(std::size_t index);
    // Makes no more keys; returns once no worker is deriving any more.
    void stop();

  private:
    void work();
    // Lets the workers make every file up to `index` + the look-ahead.
    void open_up_to(std::size_t index);
    std::vector<MadeAhead> make_guarded(std::size_t first, std::size_t count) const;

    KeyMaker make_;
    std::size_t look_ahead_;
    // The files the workers may make next, in list order; taken a pair at a time.
    WorkQueue<std::size_t> to_make_;
    std::mutex taking_;        // guards what follows it, for the threads that take keys
    std::size_t opened_ = 0;   // files handed to the workers so far
    std::vector<bool> taken_;  // per file: its key was asked for
    std::vector<std::promise<MadeAhead>> made_;
    std::vector<std::future<MadeAhead>> waiting_;
    std::atomic<bool> stopped_ = false;
    std::vector<std::thread> workers_;  // last: started once everything above exists
};

}  // namespace cloakwing
