// A set of integers in [0, size), size at most 64^3, with the nearest
// member below and above a given value in a few word operations: a tree of
// 64-bit words in three levels, in which each bit of a level says whether
// the word below it holds any member.
#pragma once

#include <cstdint>
#include <vector>

namespace encoder {

struct rank_set {
    std::vector<std::uint64_t> low;     // one bit per value
    std::vector<std::uint64_t> middle;  // one bit per word of `low`
    std::uint64_t top = 0;              // one bit per word of `middle`
};

inline constexpr std::int32_t RANK_SET_LIMIT = 64 * 64 * 64;

rank_set make_rank_set(std::int32_t size);
void insert(rank_set& set, std::int32_t value);
void erase(rank_set& set, std::int32_t value);

// The largest member below `value`, or -1.
std::int32_t member_below(const rank_set& set, std::int32_t value);

// The smallest member above `value`, or -1.
std::int32_t member_above(const rank_set& set, std::int32_t value);

}  // namespace encoder
