// A set of integers in [0, size) with the nearest member below and above a
// given value, in a few word operations: a tree of 64-bit words in which
// each bit of a level says whether the word below it holds any member.
#pragma once

#include <cstdint>
#include <vector>

namespace encoder {

struct rank_set {
    std::vector<std::vector<std::uint64_t>> levels;  // levels[0] holds one bit per value
};

rank_set make_rank_set(std::int32_t size);
void insert(rank_set& set, std::int32_t value);
void erase(rank_set& set, std::int32_t value);

// The largest member below `value`, or -1.
std::int32_t member_below(const rank_set& set, std::int32_t value);

// The smallest member above `value`, or -1.
std::int32_t member_above(const rank_set& set, std::int32_t value);

}  // namespace encoder
