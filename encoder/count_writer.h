// Writing a number in the count code, and the classes the encoder writes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/count_code.h"
#include "encoder/encoder.h"

namespace encoder {

// Classes a caller may need: class 5 of every code reaches past the
// largest number an encodable input can produce (2 * ENCODE_LIMIT nibbles).
inline constexpr unsigned CODE_CLASSES = 6;
static_assert(codec::class_last(codec::literal_count_code, CODE_CLASSES - 1) >= 2 * ENCODE_LIMIT &&
              codec::class_last(codec::match_length_code, CODE_CLASSES - 1) >= 2 * ENCODE_LIMIT &&
              codec::class_last(codec::match_distance_code, CODE_CLASSES - 1) >= 2 * ENCODE_LIMIT);

// The first number of each class of `code`, and of the class after the
// last, looked up where a loop over the classes would cost too much.
constexpr std::array<std::uint32_t, CODE_CLASSES + 1> class_firsts(codec::count_code code)
{
    std::array<std::uint32_t, CODE_CLASSES + 1> firsts{};
    for (unsigned k = 0; k <= CODE_CLASSES; ++k) {
        firsts[k] = codec::class_first(code, k);
    }
    return firsts;
}

inline constexpr std::array<std::uint32_t, CODE_CLASSES + 1> length_class_firsts =
    class_firsts(codec::match_length_code);
inline constexpr std::array<std::uint32_t, CODE_CLASSES + 1> distance_class_firsts =
    class_firsts(codec::match_distance_code);

// The nibbles of the code of `value`: a first one and a continuation
// nibble for each class above 0.
constexpr std::size_t count_nibbles(codec::count_code code, std::uint32_t value)
{
    return 1 + codec::class_of(code, value);
}

// Writes the code of `value` from `out` on and returns its end. The first
// nibble is `tag | (first group << 1) | flag`, so `tag` is the token kind's
// bit 3 in a token nibble and 0 in a distance nibble.
inline std::uint8_t* write_count(std::uint8_t* out, codec::count_code code, std::uint32_t value, std::uint8_t tag)
{
    const unsigned k = codec::class_of(code, value);
    const std::uint32_t bits = value - codec::class_first(code, k);
    // The first group holds the top `width` of the code's width + 3k bits.
    const std::uint32_t first_group = bits >> (3 * k);
    *out++ = static_cast<std::uint8_t>(tag | (first_group << 1) | (k > 0 ? 1U : 0U));
    for (unsigned i = k; i-- > 0;) {
        const std::uint32_t group = (bits >> (3 * i)) & 7;
        *out++ = static_cast<std::uint8_t>((group << 1) | (i > 0 ? 1U : 0U));
    }
    return out;
}

// Appends the code of `value` to `nibbles`, as write_count writes it.
void append_count(std::vector<std::uint8_t>& nibbles, codec::count_code code, std::uint32_t value, std::uint8_t tag);

}  // namespace encoder
