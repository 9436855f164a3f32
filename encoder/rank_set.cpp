#include "encoder/rank_set.h"

#include <bit>
#include <cstddef>

namespace encoder {
namespace {

constexpr std::uint64_t bit(std::size_t b)
{
    return std::uint64_t{1} << b;
}

// Bits of `word` strictly above, or strictly below, bit b.
constexpr std::uint64_t bits_above(std::uint64_t word, std::size_t b)
{
    return b == 63 ? 0 : word & ~(bit(b + 1) - 1);
}

constexpr std::uint64_t bits_below(std::uint64_t word, std::size_t b)
{
    return word & (bit(b) - 1);
}

}  // namespace

rank_set make_rank_set(std::int32_t size)
{
    rank_set set;
    std::size_t words = (static_cast<std::size_t>(size) + 63) / 64;
    do {
        set.levels.emplace_back(words == 0 ? 1 : words, 0);
        words = (words + 63) / 64;
    } while (set.levels.back().size() > 1);
    return set;
}

void insert(rank_set& set, std::int32_t value)
{
    auto v = static_cast<std::size_t>(value);
    for (std::vector<std::uint64_t>& level : set.levels) {
        level[v / 64] |= bit(v % 64);
        v /= 64;
    }
}

void erase(rank_set& set, std::int32_t value)
{
    auto v = static_cast<std::size_t>(value);
    for (std::vector<std::uint64_t>& level : set.levels) {
        level[v / 64] &= ~bit(v % 64);
        if (level[v / 64] != 0) {
            return;
        }
        v /= 64;
    }
}

namespace {

std::size_t lowest_bit(std::uint64_t word)
{
    return static_cast<std::size_t>(std::countr_zero(word));
}

std::size_t highest_bit(std::uint64_t word)
{
    return 63 - static_cast<std::size_t>(std::countl_zero(word));
}

// Climbs until a word holds a member on the wanted side of the value's
// path, then descends along the members nearest to it. `side` keeps the
// bits of a word on that side of a bit; `nearest` picks the one nearest.
template <class Side, class Nearest>
std::int32_t nearest_member(const rank_set& set, std::int32_t value, Side side, Nearest nearest)
{
    auto v = static_cast<std::size_t>(value);
    std::size_t l = 0;
    std::uint64_t found = 0;
    for (; l < set.levels.size(); ++l, v /= 64) {
        found = side(set.levels[l][v / 64], v % 64);
        if (found != 0) {
            break;
        }
    }
    if (found == 0) {
        return -1;
    }
    v = v / 64 * 64 + nearest(found);
    while (l-- > 0) {
        v = v * 64 + nearest(set.levels[l][v]);
    }
    return static_cast<std::int32_t>(v);
}

}  // namespace

std::int32_t member_above(const rank_set& set, std::int32_t value)
{
    return nearest_member(set, value, bits_above, lowest_bit);
}

std::int32_t member_below(const rank_set& set, std::int32_t value)
{
    return nearest_member(set, value, bits_below, highest_bit);
}

}  // namespace encoder
