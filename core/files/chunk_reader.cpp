/*
 * Hands out a file's bytes as successive chunks, with an empty one at the end. With one core,
 * next() reads straight into in_hand_. Otherwise run() takes buffers from free_, fills them and
 * pushes them to ready_, while next() pops them and gives the previous buffer back. The input is
 * held by reference and must outlive the reader.
 */
#include "core/files/chunk_reader.h"

#include <utility>

#include "core/base/check.h"
#include "core/base/exception_guard.h"

namespace cloakwing {

ChunkReader::ChunkReader(InputFile& input, std::size_t chunk_size, Cores cores) : input_(input) {
    if (cores == Cores::one) {
        in_hand_.bytes.resize(chunk_size);
        return;
    }
    // 2 + 1 = 3 buffers circulate; run() allocates none of its own.
    for (std::size_t i = 0; i < kMostWaiting + 1; ++i) (void)free_.push(SecretBytes(chunk_size));
    thread_ = std::thread([this] { run(); });
}

ChunkReader::~ChunkReader() {
    if (!thread_.joinable()) return;
    // The thread may be waiting on either queue, so both stop before the join.
    free_.stop();
    ready_.stop();
    thread_.join();
}

Result<std::span<const std::uint8_t>> ChunkReader::next_here() {
    auto got = input_.read(in_hand_.bytes);
    if (!got) return got.failure();
    ended_ = got.value() == 0;
    return std::span<const std::uint8_t>(in_hand_.bytes.data(), got.value());
}

Result<std::span<const std::uint8_t>> ChunkReader::next() {
    if (in_hand_.failure) return *in_hand_.failure;  // sticky: nothing comes after it
    if (ended_) return std::span<const std::uint8_t>();
    if (!thread_.joinable()) return next_here();
    if (!in_hand_.bytes.empty()) (void)free_.push(std::move(in_hand_.bytes));
    // The chunks read before a failure come first, in order.
    std::optional<Chunk> chunk = ready_.pop();
    CLOAKWING_EXPECTS(chunk.has_value(), "ChunkReader: the reader ends only after its last chunk");
    ready_.done_with_one();
    in_hand_ = std::move(*chunk);
    if (in_hand_.failure) return *in_hand_.failure;
    ended_ = in_hand_.length == 0;
    return std::span<const std::uint8_t>(in_hand_.bytes.data(), in_hand_.length);
}

void ChunkReader::run() {
    while (std::optional<SecretBytes> buffer = free_.pop()) {
        free_.done_with_one();
        Chunk chunk{std::move(*buffer), 0, std::nullopt};
        try {
            auto got = input_.read(chunk.bytes);
            if (got)
                chunk.length = got.value();
            else
                chunk.failure = got.failure();
        } catch (...) {
            // An exception escaping a thread's function would terminate the program, so it travels
            // to next() as a failure.
            chunk.failure = failure_of_current_exception();
        }
        // The empty chunk is pushed too, to mark the end: 5 bytes in chunks of 4 arrive as lengths
        // 4, 1, 0.
        const bool last = chunk.failure || chunk.length == 0;
        if (!ready_.push(std::move(chunk)) || last) return;
    }
}

}  // namespace cloakwing
