/*
 * Builds streams that fill a read to exactly READ_LIMIT bytes and end in a chosen tail, by working
 * out how much filler the tail leaves room for. A shape from the fixed table goes through tail_at,
 * which cuts or pads it to a distance from the end, then through tail_bytes, which packs its
 * nibbles into bytes. largest_read_ending_in then puts the literals and the filler before them.
 */
#include "tests/largest_read.h"

#include <stdexcept>

#include "codec/nibble_buffer.h"
#include "encoder/nibble_string.h"
#include "tests/stream_tokens.h"

namespace testing_support {

void append_low_yield_tokens(bytes& nibbles, std::size_t count)
{
    // A count of 1 would take size 3 below, and the unsigned count would wrap on the subtraction
    // instead of reaching 0.
    if (count == 1) {
        throw std::invalid_argument("no low-yield token of one nibble");
    }
    // Alternates the two sizes while more than 5 nibbles are left: a count of 12 becomes 2, 3, 2,
    // 3, 2.
    bool three = false;
    while (count > 0) {
        // Up to 5 nibbles left, a token of 2 or 3 leaves none or 2 (2 + 3).
        const std::size_t size = count <= 5 ? 2 + count % 2 : (three ? 3 : 2);
        if (size == 2) {
            nibbles.insert(nibbles.end(), {0x8, 0x2});
        } else {
            nibbles.insert(nibbles.end(), {0x8, 0x1, 0x0});
        }
        count -= size;
        three = !three;
    }
}

bytes largest_read_ending_in(std::span<const std::uint8_t> tail)
{
    // A literal run of the 16 nibbles 0 to F; then, whole bytes at a time,
    // two tokens of each size in five bytes (8 2, 8 1 0, 8 2, 8 1 0), after
    // what the remainder needs (8 2 | 8 2 8 2 | 8 1 0 8 1 0 | 8 2 8 1 0 8 1 0).
    const bytes literals = from_hex("38 01 23 45 67 89 AB CD EF");
    const bytes block = from_hex("82 81 08 28 10");
    // The entry at index i is i bytes long and ends with a whole token, so filler % 5 selects it:
    // 12 bytes of filler are 82 82 and two blocks.
    const bytes remainders[] = {{}, from_hex("82"), from_hex("82 82"), from_hex("81 08 10"), from_hex("82 81 08 10")};
    const auto limit = static_cast<std::size_t>(codec::READ_LIMIT);
    if (tail.size() > limit - literals.size()) {
        throw std::invalid_argument("tail longer than the largest read");
    }
    const std::size_t filler = limit - literals.size() - tail.size();
    bytes stream = literals;
    stream.reserve(limit);
    const bytes& remainder = remainders[filler % block.size()];
    stream.insert(stream.end(), remainder.begin(), remainder.end());
    for (std::size_t i = 0; i < filler / block.size(); ++i) {
        stream.insert(stream.end(), block.begin(), block.end());
    }
    stream.insert(stream.end(), tail.begin(), tail.end());
    return stream;
}

bytes tail_bytes(const bytes& tail)
{
    bytes nibbles;
    // The padding goes in front, so that the tail's last nibble stays the last of the stream: 5
    // nibbles become 3 + 5, packed into 4 bytes.
    if (tail.size() % 2 != 0) {
        append_low_yield_tokens(nibbles, 3);
    }
    nibbles.insert(nibbles.end(), tail.begin(), tail.end());
    return encoder::to_bytes(nibbles);
}

bytes largest_read_ending_in_nibbles(const bytes& tail)
{
    return largest_read_ending_in(tail_bytes(tail));
}

const std::vector<token_shape>& largest_read_shapes()
{
    // Built on the first call and kept until the program exits, so pointers to its shapes stay
    // valid.
    static const std::vector<token_shape> shapes = {
        {"literal_run_of_1", literal_run(1)},
        {"literal_run_of_2", literal_run(2)},
        {"literal_run_of_3", literal_run(3)},
        {"literal_run_of_32", literal_run(32)},  // the longest quick copy
        {"literal_run_of_40", literal_run(40)},  // a chunked copy; its count has two continuations
        {"back_reference_with_a_long_distance_code", back_reference(1, 40000)},
        {"back_reference_past_the_code_word", back_reference(40, 40000)},
        {"overlapping_back_reference", back_reference(20, 3)},
        {"long_match_length", back_reference(300, 2)},  // its continuations open where it is cut
        {"end_marker", bytes{0}},
    };
    return shapes;
}

void PrintTo(const token_shape& shape, std::ostream* os)
{
    *os << shape.name;
}

bytes tail_at(const bytes& shape, std::size_t from_end)
{
    if (from_end <= shape.size()) {
        return {shape.begin(), shape.begin() + static_cast<std::ptrdiff_t>(from_end)};
    }
    // The result has from_end nibbles here too: the end marker put 4 nibbles from the end gives 0
    // 8 1 0.
    bytes tail = shape;
    const std::size_t rest = from_end - shape.size();
    if (rest == 1) {
        tail.push_back(0x8);
    } else {
        append_low_yield_tokens(tail, rest);
    }
    return tail;
}

}  // namespace testing_support
