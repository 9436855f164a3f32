// A set of integers in [0, size), size at most 64^3, with the nearest
// member below and above a given value in a few word operations: a tree of
// 64-bit words in three levels, in which each bit of a level says whether
// the word below it holds any member.
#pragma once

#include <bit>
#include <cstddef>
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

// Takes every member out at once.
void clear(rank_set& set);

// Inline: the match finder calls these a few times for each position.
namespace rank_set_detail {

constexpr std::uint64_t bit(std::size_t b)
{
    return std::uint64_t{1} << b;
}

// Bits of `word` strictly below, or strictly above, bit b.
constexpr std::uint64_t bits_below(std::uint64_t word, std::size_t b)
{
    return word & (bit(b) - 1);
}

constexpr std::uint64_t bits_above(std::uint64_t word, std::size_t b)
{
    return word & (~std::uint64_t{1} << b);
}

inline std::size_t lowest_bit(std::uint64_t word)
{
    return static_cast<std::size_t>(std::countr_zero(word));
}

inline std::size_t highest_bit(std::uint64_t word)
{
    return 63 - static_cast<std::size_t>(std::countl_zero(word));
}

// Climbs until a word holds a member on the wanted side of the value's
// path, then descends along the members nearest to it. `side` keeps the
// bits of a word on that side of a bit; `nearest` picks the one nearest.
template <class Side, class Nearest>
inline std::int32_t nearest_member(const rank_set& set, std::int32_t value, Side side, Nearest nearest)
{
    const auto v = static_cast<std::size_t>(value);
    const std::size_t word = v / 64;
    if (const std::uint64_t found = side(set.low[word], v % 64); found != 0) {
        return static_cast<std::int32_t>(word * 64 + nearest(found));
    }
    std::size_t low_word = 0;
    if (const std::uint64_t found = side(set.middle[word / 64], word % 64); found != 0) {
        low_word = word / 64 * 64 + nearest(found);
    } else {
        const std::uint64_t top = side(set.top, word / 64);
        if (top == 0) {
            return -1;
        }
        const std::size_t middle_word = nearest(top);
        low_word = middle_word * 64 + nearest(set.middle[middle_word]);
    }
    return static_cast<std::int32_t>(low_word * 64 + nearest(set.low[low_word]));
}

}  // namespace rank_set_detail

// Without branches: where the members fall is as good as random, so a
// branch on whether a word was empty would be mispredicted half the time.
inline void insert(rank_set& set, std::int32_t value)
{
    const auto v = static_cast<std::size_t>(value);
    set.low[v / 64] |= rank_set_detail::bit(v % 64);
    set.middle[v / 4096] |= rank_set_detail::bit(v / 64 % 64);
    set.top |= rank_set_detail::bit(v / 4096);
}

inline void erase(rank_set& set, std::int32_t value)
{
    const auto v = static_cast<std::size_t>(value);
    std::uint64_t& low = set.low[v / 64];
    low &= ~rank_set_detail::bit(v % 64);
    std::uint64_t& middle = set.middle[v / 4096];
    middle &= ~(std::uint64_t{low == 0} << (v / 64 % 64));
    set.top &= ~(std::uint64_t{middle == 0} << (v / 4096));
}

// The smallest member above `value`, or -1.
inline std::int32_t member_above(const rank_set& set, std::int32_t value)
{
    return rank_set_detail::nearest_member(set, value, rank_set_detail::bits_above, rank_set_detail::lowest_bit);
}

// The largest member below `value`, or -1.
inline std::int32_t member_below(const rank_set& set, std::int32_t value)
{
    return rank_set_detail::nearest_member(set, value, rank_set_detail::bits_below, rank_set_detail::highest_bit);
}

}  // namespace encoder
