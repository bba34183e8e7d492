#pragma once
// Writes an output's text on a thread of its own, so the caller's core goes on with the cipher
// and the Base64 while the last chunk goes to the disk. At most two chunks wait, which bounds
// memory; the first failed write is kept and returned from then on.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "file_io.h"
#include "result.h"

namespace cloakwing {

class WriteBehind {
  public:
    explicit WriteBehind(OutputFile& output);
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;
    // Stops the thread once the chunks it holds are written (or dropped after a failure).
    ~WriteBehind();

    // Takes `text` for writing and leaves an empty buffer in its place to fill again.
    Status write(std::string& text);
    // Waits until every chunk is written; the first failure, if any.
    Status finish();

  private:
    static constexpr std::size_t kMostWaiting = 2;
    void run();

    OutputFile& output_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> waiting_;
    std::vector<std::string> spare_;
    bool writing_ = false;
    bool closed_ = false;
    std::optional<Failure> failure_;
    std::thread worker_;  // last, so it starts once everything above is ready
};

}  // namespace cloakwing
