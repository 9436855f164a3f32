// Comparing nibble strings a word at a time: eight nibbles, one a byte, in
// each comparison.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace encoder {

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);

// Entries after the last nibble of a string that shared_nibbles reads:
// of a value that no nibble has, so a comparison stops at them.
inline constexpr std::int32_t NIBBLE_PADDING = 8;
inline constexpr std::uint8_t PAD_VALUE = 0xFF;

// Eight bytes from `p`, the first in the lowest bits, whatever the
// machine's byte order.
inline std::uint64_t load_bytes(const std::uint8_t* p)
{
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
        word = __builtin_bswap64(word);
    }
    return word;
}

// The number of leading nibbles that `a` and `b` share, if it is below
// `limit`; else a number at least `limit`. The two strings must differ
// within their nibbles and padding, as two suffixes of one padded string
// do, so that no word is read past the padding.
inline std::int32_t shared_nibbles(const std::uint8_t* a, const std::uint8_t* b, std::int32_t limit)
{
    std::int32_t shared = 0;
    for (;;) {
        const std::uint64_t differ = load_bytes(a + shared) ^ load_bytes(b + shared);
        if (differ != 0) {
            return shared + std::countr_zero(differ) / 8;
        }
        shared += 8;
        if (shared >= limit) {
            return shared;
        }
    }
}

// Bit 7 of each byte of `word` that equals `value`; every other bit clear.
inline std::uint64_t bytes_equal_to(std::uint64_t word, std::uint8_t value)
{
    constexpr std::uint64_t low_bits = 0x7F7F7F7F7F7F7F7F;
    const std::uint64_t x = word ^ (0x0101010101010101 * value);
    return ~(((x & low_bits) + low_bits) | x | low_bits);
}

}  // namespace encoder
