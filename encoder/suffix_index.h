// The suffixes of a nibble string in sorted order, with the length of the
// prefix that any two of them share: the encoder's index for finding the
// longest match at a position among a set of earlier positions.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace encoder {

struct suffix_index {
    // The nibbles, then NIBBLE_PADDING entries that no nibble equals.
    std::vector<std::uint8_t> text;
    // suffix_at[r]: the start of the suffix of sort rank r. A suffix that is
    // a prefix of another sorts before it.
    std::vector<std::int32_t> suffix_at;
    // rank_of[i]: the sort rank of the suffix that starts at i.
    std::vector<std::int32_t> rank_of;
    // The longest-common-prefix (LCP) array: lcp[r] is the length of the
    // prefix shared by the suffixes ranked r - 1 and r (0 for r = 0). The
    // prefix shared by ranks a < b is the least of lcp[a + 1] to lcp[b].
    std::vector<std::int32_t> lcp;
    // block_minima[l][b]: the least lcp entry of the 2^l blocks of
    // LCP_BLOCK entries from block b on, for the minima of long ranges.
    std::vector<std::vector<std::int32_t>> block_minima;
};

inline constexpr std::int32_t LCP_BLOCK = 32;

suffix_index build_suffix_index(std::span<const std::uint8_t> nibbles);

// The length of the prefix shared by the suffixes of ranks a and b, a != b.
std::int32_t common_prefix(const suffix_index& index, std::int32_t a, std::int32_t b);

// The same where their starts are known: suffix_at[a] and suffix_at[b].
std::int32_t common_prefix(const suffix_index& index, std::int32_t a, std::int32_t a_start, std::int32_t b,
                           std::int32_t b_start);

}  // namespace encoder
