#pragma once
// Reads a file in chunks, on the caller's thread or, with two cores, a few chunks ahead on a
// thread of its own, so that the caller's core spends its time on what it does with them.
// The chunks are plaintext when encrypting: their buffers are wiped when they go.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "core/base/cores.h"
#include "core/files/file_io.h"
#include "core/base/result.h"
#include "core/base/secret_bytes.h"

namespace cloakwing {

class ChunkReader {
  public:
    ChunkReader(InputFile& input, std::size_t chunk_size, Cores cores);
    ChunkReader(const ChunkReader&) = delete;
    ChunkReader& operator=(const ChunkReader&) = delete;
    // Stops the thread once the chunk it is reading is in.
    ~ChunkReader();

    // The next chunk, empty at the end of the file; valid until the next call.
    Result<std::span<const std::uint8_t>> next();

  private:
    // Chunks read and waiting, besides the one the caller holds and the one being read.
    static constexpr std::size_t kMostWaiting = 2;
    struct Chunk {
        SecretBytes bytes;
        std::size_t length = 0;
    };
    Result<std::span<const std::uint8_t>> next_here();
    void run();

    InputFile& input_;
    Chunk in_hand_;
    bool ended_ = false;

    // With two cores: what the thread and the caller share.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Chunk> ready_;
    std::vector<SecretBytes> free_;
    std::optional<Failure> failure_;
    bool stopping_ = false;
    std::thread thread_;  // last, so it starts once everything above is ready
};

}  // namespace cloakwing
