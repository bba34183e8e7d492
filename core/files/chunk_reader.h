#pragma once
// Reads a file in chunks, on the caller's thread or, with two cores, a few chunks ahead on a
// thread of its own, so that the caller's core spends its time on what it does with them.
// The chunks are plaintext when encrypting: their buffers are wiped when they go.

#include <cstdint>
#include <optional>
#include <span>
#include <thread>

#include "core/base/cores.h"
#include "core/base/result.h"
#include "core/base/secret_bytes.h"
#include "core/base/work_queue.h"
#include "core/files/file_io.h"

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
        std::optional<Failure> failure;  // the read failed: nothing comes after it
    };
    Result<std::span<const std::uint8_t>> next_here();
    void run();

    InputFile& input_;
    Chunk in_hand_;
    bool ended_ = false;

    // With two cores: the chunks read go one way, their emptied buffers the other.
    WorkQueue<Chunk> ready_{kMostWaiting};
    WorkQueue<SecretBytes> free_;
    std::thread thread_;  // last, so it starts once everything above is ready
};

}  // namespace cloakwing
