// Comparing two nibble strings a word at a time: eight nibbles, one a
// byte, in each comparison.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace encoder {

// Entries after the last nibble of a string that shared_nibbles reads:
// of a value that no nibble has, so a comparison stops at them.
static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);

inline constexpr std::int32_t NIBBLE_PADDING = 8;
inline constexpr std::uint8_t PAD_VALUE = 0xFF;

// The number of leading nibbles that `a` and `b` share, if it is below
// `limit`; else a number at least `limit`. The two strings must differ
// within their nibbles and padding, as two suffixes of one padded string
// do, so that no word is read past the padding.
inline std::int32_t shared_nibbles(const std::uint8_t* a, const std::uint8_t* b, std::int32_t limit)
{
    std::int32_t shared = 0;
    for (;;) {
        std::uint64_t word_a = 0;
        std::uint64_t word_b = 0;
        std::memcpy(&word_a, a + shared, sizeof word_a);
        std::memcpy(&word_b, b + shared, sizeof word_b);
        const std::uint64_t differ = word_a ^ word_b;
        if (differ != 0) {
            // The byte that comes first in memory is the low one on a
            // little-endian machine and the high one on a big-endian one.
            const int bit =
                std::endian::native == std::endian::little ? std::countr_zero(differ) : std::countl_zero(differ);
            return shared + bit / 8;
        }
        shared += 8;
        if (shared >= limit) {
            return shared;
        }
    }
}

}  // namespace encoder
