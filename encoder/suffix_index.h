// The suffixes of a nibble string in sorted order, with the length of the
// prefix that any two of them share: the encoder's index for finding the
// longest match at a position among a set of earlier positions.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace encoder {

struct suffix_index {
    // suffix_at[r]: the start of the suffix of sort rank r. A suffix that is
    // a prefix of another sorts before it.
    std::vector<std::int32_t> suffix_at;
    // rank_of[i]: the sort rank of the suffix that starts at i.
    std::vector<std::int32_t> rank_of;
    // lcp_levels[0] is the longest-common-prefix (LCP) array: entry r is the
    // length of the prefix shared by the suffixes ranked r - 1 and r (0 for
    // r = 0). lcp_levels[l][r] is the least of its entries r to r + 2^l - 1,
    // for the range minima that common_prefix looks up.
    std::vector<std::vector<std::int32_t>> lcp_levels;
};

suffix_index build_suffix_index(std::span<const std::uint8_t> nibbles);

// The length of the prefix shared by the suffixes of ranks a and b, a != b.
std::int32_t common_prefix(const suffix_index& index, std::int32_t a, std::int32_t b);

}  // namespace encoder
