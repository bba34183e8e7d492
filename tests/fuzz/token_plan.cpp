#include "tests/fuzz/token_plan.h"

namespace cloakwing::fuzz {
namespace {

class ByteReader {
  public:
    explicit ByteReader(std::span<const std::uint8_t> input) : input_(input) {}

    std::uint8_t next() {
        if (input_.empty()) return 0;
        const std::uint8_t byte = input_.front();
        input_ = input_.subspan(1);
        return byte;
    }
    std::span<const std::uint8_t> rest() const { return input_; }

  private:
    std::span<const std::uint8_t> input_;
};

}  // namespace

TokenPlan read_plan(std::span<const std::uint8_t> input) {
    ByteReader reader(input);
    TokenPlan plan;
    plan.shape = static_cast<TokenShape>(reader.next() % kTokenShapeCount);
    plan.edit = static_cast<TextEdit>(reader.next() % kTextEditCount);
    plan.edit_value = reader.next();
    const std::uint8_t position_high = reader.next();
    plan.edit_position = static_cast<std::uint16_t>(position_high << 8 | reader.next());
    const std::size_t piece_count = reader.next() % (kMaxPieces + 1);
    for (std::size_t i = 0; i < piece_count; ++i) plan.piece_lengths.push_back(reader.next());
    plan.payload.assign(reader.rest().begin(), reader.rest().end());
    return plan;
}

std::vector<std::uint8_t> write_plan(const TokenPlan& plan) {
    std::vector<std::uint8_t> bytes = {
        static_cast<std::uint8_t>(plan.shape),
        static_cast<std::uint8_t>(plan.edit),
        plan.edit_value,
        static_cast<std::uint8_t>(plan.edit_position >> 8),
        static_cast<std::uint8_t>(plan.edit_position & 0xff),
        static_cast<std::uint8_t>(plan.piece_lengths.size()),
    };
    bytes.insert(bytes.end(), plan.piece_lengths.begin(), plan.piece_lengths.end());
    bytes.insert(bytes.end(), plan.payload.begin(), plan.payload.end());
    return bytes;
}

}  // namespace cloakwing::fuzz
