// The count code that carries literal counts, match lengths and match
// distances, seen from the writing side: how many nibbles a number takes,
// the range of numbers that take the same number of nibbles (a class), and
// the nibbles themselves.
//
// A number with k continuation nibbles is in class k. Class k holds the
// 2^w * 8^k numbers from base(k) on, where base(0) is the code's base and
// base(k+1) = base(k) + 2^w * 8^k.
#pragma once

#include <cstdint>
#include <vector>

namespace codec {

struct count_code {
    unsigned width;      // bits of the first group: 2 in a token nibble, 3 in a distance nibble
    std::uint32_t base;  // the smallest number of class 0
};

inline constexpr count_code literal_count_code{2, 0};
inline constexpr count_code match_length_code{2, 1};
inline constexpr count_code match_distance_code{3, 1};

// Classes a caller may need: class 5 of every code reaches past the
// largest number an encodable input can produce (2 * ENCODE_LIMIT nibbles).
inline constexpr unsigned CODE_CLASSES = 6;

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
// `value` must be at least code.base.
constexpr unsigned class_of(count_code code, std::uint32_t value)
{
    unsigned k = 0;
    while (value > class_last(code, k)) {
        ++k;
    }
    return k;
}

// Appends the code of `value` to `nibbles`. The first nibble is
// `tag | (first group << 1) | flag`, so `tag` is the token kind's bit 3 in a
// token nibble and 0 in a distance nibble.
void append_count(std::vector<std::uint8_t>& nibbles, count_code code, std::uint32_t value, std::uint8_t tag);

}  // namespace codec
