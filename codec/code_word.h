// Reading count codes from one 64-bit word of in_buf: eight nibbles, one a
// byte, from the nibble that starts the first code. A code ends at the
// first of its nibbles whose continuation flag (bit 0) is clear, so the
// clear flags of the word mark where its codes end (the lowest one ends the
// first code, the next one the code after it), found without a branch on
// each nibble; the groups (bits 3-1) of the eight nibbles, put side by
// side, give each code's number.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "codec/count_code.h"
#include "codec/x86_features.h"

#if NIBDEC_X86_DISPATCH
#include <immintrin.h>
#endif

namespace codec {

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "the code word is loaded for a little- or a big-endian machine");

inline constexpr std::int32_t WORD_NIBBLES = 8;

// The word is read little-endian on every machine: nibble j of the word is
// its byte j, counted from the low end.
inline std::uint64_t code_word(const std::uint8_t* nibbles)
{
    std::uint64_t word;
    std::memcpy(&word, nibbles, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
        word = __builtin_bswap64(word);
    }
    return word;
}

// Bit 8j is set where nibble j ends a code.
constexpr std::uint64_t code_ends(std::uint64_t word)
{
    return ~word & 0x0101010101010101U;
}

// The index of the nibble marked by the lowest set bit of `ends` (not 0).
constexpr std::int32_t first_end(std::uint64_t ends)
{
    return std::countr_zero(ends) / 8;
}

// The groups of the eight nibbles side by side, nibble 0 the highest:
// group j at bits 3 * (7 - j) up. Neighbours are joined pairwise, then the
// pairs, then the quadruples: at each step a field is moved up past its
// right-hand neighbour, the neighbour down beside it, and the sum masked.
// The two never overlap, so the sum is their concatenation, and what else
// each shift brings in lies above the mask.
constexpr std::uint32_t word_groups(std::uint64_t word)
{
    const std::uint64_t groups = (word >> 1) & 0x0707070707070707U;
    const std::uint64_t pairs = ((groups << 3) + (groups >> 8)) & 0x003F003F003F003FU;
    const std::uint64_t quads = ((pairs << 6) + (pairs >> 16)) & 0x00000FFF00000FFFU;
    return static_cast<std::uint32_t>(((quads << 12) + (quads >> 32)) & 0xFFFFFFU);
}

#if NIBDEC_X86_DISPATCH
// word_groups in two instructions: the byte swap puts nibble 0 in the
// highest byte, and pext gathers bits 3-1 of each byte side by side. Only
// for code compiled for BMI2, and run where pext_is_fast.
[[gnu::target("bmi2")]] inline std::uint32_t word_groups_pext(std::uint64_t word)
{
    return static_cast<std::uint32_t>(_pext_u64(__builtin_bswap64(word), 0x0E0E0E0E0E0E0E0EU));
}
#endif

// The smallest number of each class a word can hold.
template <count_code code>
inline constexpr std::array<std::uint32_t, WORD_NIBBLES> word_class_firsts = [] {
    std::array<std::uint32_t, WORD_NIBBLES> firsts{};
    for (unsigned k = 0; k < WORD_NIBBLES; ++k) {
        firsts[k] = class_first(code, k);
    }
    return firsts;
}();

// The number that the code from nibble `first` to nibble `last` of the
// word carries. The code's bits are shifted up until its first group's top bit is
// bit 31, which drops the groups before it and the bit above the first
// group (the token kind's), then down to the bottom of the number, which
// drops the groups after it. At most seven continuation nibbles, so nothing
// wraps around.
template <count_code code>
constexpr std::int32_t number_in_word(std::uint32_t groups, std::int32_t first, std::int32_t last)
{
    const auto k = static_cast<unsigned>(last - first);
    const unsigned first_group_top = 3 * (WORD_NIBBLES - 1 - static_cast<unsigned>(first)) + code.width - 1;
    const std::uint32_t bits = (groups << (31 - first_group_top)) >> (32 - (code.width + 3 * k));
    return static_cast<std::int32_t>(bits + word_class_firsts<code>[k]);
}

}  // namespace codec
