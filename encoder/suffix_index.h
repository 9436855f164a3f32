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
    // shared[l][r]: the least common-prefix length of the neighbouring
    // suffixes ranked r - 1 and r, ..., r + 2^l - 2 and r + 2^l - 1.
    std::vector<std::vector<std::int32_t>> shared;
};

suffix_index build_suffix_index(std::span<const std::uint8_t> nibbles);

// The length of the prefix shared by the suffixes of ranks a and b, a != b.
std::int32_t common_prefix(const suffix_index& index, std::int32_t a, std::int32_t b);

}  // namespace encoder
