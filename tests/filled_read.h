// Streams of exactly READ_LIMIT bytes that end in given bytes, behind one
// token that fills the rest of the read and decodes to nothing: a literal
// run whose count code has so many continuation nibbles that the count
// wraps around to 0. A stream that reaches the read limit in a handful of
// tokens, for tests that list or rebuild whole streams, where the low-yield
// tokens of tests/largest_read.h would give some 50,000 lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

#include "codec/count_code.h"
#include "codec/nibble_buffer.h"
#include "tests/codec_run.h"

namespace testing_support {

// A count code of k >= 11 continuation nibbles carries the number of its
// last 11 groups, modulo 2^32 (each earlier group is shifted past bit 32),
// plus base(k), which is base(11) modulo 2^32 (each later class size is a
// multiple of 2^32): the last 11 groups of this value bring the count to 0.
inline constexpr std::uint32_t WRAP_TO_ZERO = 0U - codec::class_first(codec::literal_count_code, 11);

inline bytes filled_read_ending_in(std::span<const std::uint8_t> tail)
{
    const auto limit = static_cast<std::size_t>(codec::READ_LIMIT);
    if (tail.size() > limit - 6) {
        throw std::invalid_argument("tail too long for the filler token");
    }
    // Token nibble 1 (first group 0, continuation), then continuation
    // nibbles of group 0, the last 11 of them carrying WRAP_TO_ZERO.
    const std::size_t code = 2 * (limit - tail.size());
    bytes nibbles(code, 0x1);
    for (std::size_t i = 0; i < 11; ++i) {
        const auto group = static_cast<std::uint8_t>((WRAP_TO_ZERO >> (3 * i)) & 7);
        nibbles[code - 1 - i] = static_cast<std::uint8_t>(group << 1 | (i == 0 ? 0 : 1));
    }
    bytes stream;
    stream.reserve(limit);
    for (std::size_t i = 0; i < code; i += 2) {
        stream.push_back(static_cast<std::uint8_t>(nibbles[i] << 4 | nibbles[i + 1]));
    }
    stream.insert(stream.end(), tail.begin(), tail.end());
    return stream;
}

}  // namespace testing_support
