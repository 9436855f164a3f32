// The count code that carries literal counts, match lengths and match
// distances: the width of each code's first group, its base, and the
// range of numbers that take the same number of nibbles (a class). The
// decoder and the encoder both build on these; how a number is written is
// the encoder's (encoder/count_writer.h).
//
// A number with k continuation nibbles is in class k. Class k holds the
// 2^w * 8^k numbers from base(k) on, where base(0) is the code's base and
// base(k+1) = base(k) + 2^w * 8^k.
#pragma once

#include <bit>
#include <cstdint>

namespace codec {

struct count_code {
    unsigned width;      // bits of the first group: 2 in a token nibble, 3 in a distance nibble
    std::uint32_t base;  // the smallest number of class 0
};

inline constexpr count_code literal_count_code{2, 0};
inline constexpr count_code match_length_code{2, 1};
inline constexpr count_code match_distance_code{3, 1};

// The smallest number of class k.
constexpr std::uint32_t class_first(count_code code, unsigned k)
{
    std::uint32_t first = code.base;
    std::uint32_t size = 1U << code.width;
    for (unsigned i = 0; i < k; ++i) {
        first += size;
        size *= 8;
    }
    return first;
}

// The largest number of class k.
constexpr std::uint32_t class_last(count_code code, unsigned k)
{
    return class_first(code, k + 1) - 1;
}

// The class of `value`, that is its number of continuation nibbles.
// `value` must be at least code.base. Class k ends where
// base + 2^w * (8^(k+1) - 1) / 7 begins, so k is the floor of
// log8(7 * (value - base) / 2^w + 1), and the highest bit of
// 7 * (value - base) + 2^w is bit 3k + w, + 1 or + 2. In the literal
// count code (w = 2), 36, the first of class 2, gives 7 * 36 + 4 = 256,
// bit 8. Without a branch, and for any 32-bit value, as the listing's
// streams need.
constexpr unsigned class_of(count_code code, std::uint32_t value)
{
    const std::uint64_t scaled = std::uint64_t{7} * (value - code.base) + (std::uint64_t{1} << code.width);
    return (static_cast<unsigned>(std::bit_width(scaled)) - 1 - code.width) / 3;
}

}  // namespace codec
