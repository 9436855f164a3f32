// The suffixes visited so far, by sort rank, and for a given suffix the
// nearest in rank below and above it among those that start at or after
// a given position: the sort neighbours of a suffix within a window of
// distances that ends at the current position.
//
// Suffixes are visited in text order, so a newly visited suffix is the
// newest of every range of ranks that holds it. Each block of ranks keeps
// the start of its newest visited suffix, in levels of blocks of 16,
// 256, 4096 ... ranks, and a block holds a suffix in the window exactly
// when its newest one starts in it. Single ranks are the suffix array
// itself, where a suffix is visited when it starts before the current
// position. A search climbs from the suffix's own rank until a block on
// the wanted side holds one in the window, then descends through the
// nearest such blocks: a few reads of one or two cache lines each, and a
// visit is a store per level.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace encoder {

inline constexpr unsigned RECENCY_FAN_BITS = 4;
inline constexpr std::size_t RECENCY_FAN = std::size_t{1} << RECENCY_FAN_BITS;

struct rank_recency {
    // newest[k][b]: the start of the newest visited suffix among the ranks
    // of block b of level k + 1, RECENCY_FAN^(k+1) ranks wide; -1 for none.
    // Every level is a whole number of groups of RECENCY_FAN blocks; the
    // last has one group.
    std::vector<std::vector<std::int32_t>> newest;
};

rank_recency make_rank_recency(std::size_t ranks);

inline void visit(rank_recency& recency, std::int32_t rank, std::int32_t start)
{
    auto block = static_cast<std::size_t>(rank);
    for (std::vector<std::int32_t>& level : recency.newest) {
        block >>= RECENCY_FAN_BITS;
        level[block] = start;
    }
}

// The suffixes that a search may return: visited ones (those that start
// before `visiting`) that start at `oldest` or after, oldest >= 0.
struct recency_window {
    std::int32_t oldest;
    std::int32_t visiting;

    bool holds(std::int32_t start) const
    {
        return static_cast<std::uint32_t>(start - oldest) < static_cast<std::uint32_t>(visiting - oldest);
    }
};

// The nearest rank below `rank` whose suffix lies in `window`, or -1.
std::int32_t nearest_below(const rank_recency& recency, std::span<const std::int32_t> suffix_at, std::int32_t rank,
                           recency_window window);

// The nearest rank above `rank` whose suffix lies in `window`, or -1.
std::int32_t nearest_above(const rank_recency& recency, std::span<const std::int32_t> suffix_at, std::int32_t rank,
                           recency_window window);

}  // namespace encoder
