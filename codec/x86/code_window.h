// Reading the codes of many tokens from one window of in_buf: the
// WINDOW_NIBBLES nibbles from a token's first on, one a byte. The
// continuation flags of the whole window say where every code in it ends;
// while the tokens are back-references, each of them is two codes, so the
// ends pair up, the second of each pair ending a token, and where every
// token of the window starts is known before any of them is decoded.
// Only for code compiled for AVX2, BMI2 and MOVBE and run where the
// processor has them (window_loop_is_fast, codec/x86_features.h): the
// window loop, codec/x86/window_loop.cpp.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "codec/code_word.h"
#include "codec/count_code.h"
#include "codec/x86_features.h"

#if NIBDEC_X86_DISPATCH
#include <immintrin.h>

namespace codec {

inline constexpr std::int32_t WINDOW_NIBBLES = 64;

// Bit i of each mask stands for nibble i of the window.
struct window_flags {
    std::uint64_t ends;       // the nibble ends a code: its bit 0 is clear
    std::uint64_t high_bits;  // its bit 3 is set: as a token nibble, a back-reference's
};

// The top bits of the bytes of both halves of the window.
[[gnu::target("avx2")]] inline std::uint64_t top_bits(__m256i first_half, __m256i second_half)
{
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(first_half)) |
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(second_half))) << 32;
}

// A nibble is below 16, so shifting a 16-bit lane by 7 (or 4) moves bit 0
// (or 3) of both its bytes to their top bits.
[[gnu::target("avx2")]] inline window_flags flags_of_window(const std::uint8_t* nibbles)
{
    const __m256i first_half = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(nibbles));
    const __m256i second_half = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(nibbles + 32));
    return {~top_bits(_mm256_slli_epi16(first_half, 7), _mm256_slli_epi16(second_half, 7)),
            top_bits(_mm256_slli_epi16(first_half, 4), _mm256_slli_epi16(second_half, 4))};
}

// Of the code ends `ends` (from a token's first nibble on), those that end
// a token, if all the tokens are back-references: every second one.
[[gnu::target("bmi2")]] inline std::uint64_t second_ends_of(std::uint64_t ends)
{
    return _pdep_u64(0xAAAAAAAAAAAAAAAAU, ends);
}

// The bits of the code word in the order of the stream, nibble 0 the
// highest byte: pext then gathers a code's groups with its first group on
// top, as the code reads them.
inline std::uint64_t stream_ordered(std::uint64_t word)
{
    return __builtin_bswap64(word);
}

// The mask of bits 3-1 (or 2-1 for `first`, the first group of a count
// nibble) of nibble j in a stream-ordered word.
constexpr std::uint64_t group_mask(std::int32_t j, std::uint64_t bits = 0x0E)
{
    return bits << (8 * (WORD_NIBBLES - 1 - j));
}

// What pext takes from a stream-ordered word to read the bits of a number
// whose code runs from nibble `first` to nibble `last`.
template <count_code code>
constexpr std::uint64_t mask_of_code(std::int32_t first, std::int32_t last)
{
    std::uint64_t mask = group_mask(first, ((1U << code.width) - 1) << 1);
    for (std::int32_t j = first + 1; j <= last; ++j) {
        mask |= group_mask(j);
    }
    return mask;
}

// How to read the codes of a back-reference from its stream-ordered word,
// chosen by where the codes of the word end: bit j of the index set where
// nibble j does. The first code is the match length, the second the match
// distance. A code that does not end in the word has a mask of 0.
struct token_shape {
    std::uint64_t length_mask;
    std::uint64_t distance_mask;
    std::uint64_t length_first;  // 64 bits wide, as the sums they go into
    std::uint64_t distance_first;
};

inline constexpr std::int32_t WORD_SHAPES = 1 << WORD_NIBBLES;

inline constexpr std::array<token_shape, WORD_SHAPES> token_shapes = [] {
    std::array<token_shape, WORD_SHAPES> shapes{};
    for (std::int32_t ends = 1; ends < WORD_SHAPES; ++ends) {
        token_shape& shape = shapes[static_cast<std::size_t>(ends)];
        const auto first_last = static_cast<std::int32_t>(std::countr_zero(static_cast<unsigned>(ends)));
        shape.length_mask = mask_of_code<match_length_code>(0, first_last);
        shape.length_first = class_first(match_length_code, static_cast<unsigned>(first_last));
        const std::int32_t second_ends = ends & (ends - 1);
        if (second_ends != 0) {
            const auto second_last = static_cast<std::int32_t>(std::countr_zero(static_cast<unsigned>(second_ends)));
            shape.distance_mask = mask_of_code<match_distance_code>(first_last + 1, second_last);
            shape.distance_first =
                class_first(match_distance_code, static_cast<unsigned>(second_last - first_last - 1));
        }
    }
    return shapes;
}();

// The shape of the token whose codes end where `ends` says (bit j for its
// nibble j; higher bits are ignored).
inline const token_shape& shape_of(std::uint64_t ends)
{
    return token_shapes[ends & (WORD_SHAPES - 1)];
}

// The number of a code whose bits `mask` takes from a stream-ordered word,
// counting from `first_number`.
[[gnu::target("bmi2")]] inline std::uint64_t number_of(std::uint64_t ordered, std::uint64_t mask,
                                                       std::uint64_t first_number)
{
    return _pext_u64(ordered, mask) + first_number;
}

}  // namespace codec

#endif
