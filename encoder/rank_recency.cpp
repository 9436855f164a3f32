#include "encoder/rank_recency.h"

#include <algorithm>

namespace encoder {
namespace {

constexpr std::size_t NONE = static_cast<std::size_t>(-1);

// One search: the levels, the suffix array below them, and the window.
struct search {
    const rank_recency& recency;
    std::span<const std::int32_t> suffix_at;
    recency_window window;

    std::size_t entries(std::size_t level) const
    {
        return level == 0 ? suffix_at.size() : recency.newest[level - 1].size();
    }

    bool holds(std::size_t level, std::size_t entry) const
    {
        return level == 0 ? window.holds(suffix_at[entry]) : recency.newest[level - 1][entry] >= window.oldest;
    }

    // Of the entries [from, to) of `level`, the one nearest to `to` that
    // holds a suffix in the window when searching below, nearest to `from`
    // when searching above; NONE where none does.
    template <bool Below>
    std::size_t nearest_holding(std::size_t level, std::size_t from, std::size_t to) const
    {
        to = std::min(to, entries(level));
        if constexpr (Below) {
            for (std::size_t e = to; e-- > from;) {
                if (holds(level, e)) {
                    return e;
                }
            }
        } else {
            for (std::size_t e = from; e < to; ++e) {
                if (holds(level, e)) {
                    return e;
                }
            }
        }
        return NONE;
    }

    // The nearest entry of the same group on the searched side of `entry`.
    template <bool Below>
    std::size_t nearest_in_group(std::size_t level, std::size_t entry) const
    {
        const std::size_t first = entry & ~(RECENCY_FAN - 1);
        return Below ? nearest_holding<true>(level, first, entry)
                     : nearest_holding<false>(level, entry + 1, first + RECENCY_FAN);
    }

    // From an entry that holds a suffix in the window, down to the rank of
    // the one nearest to the searched rank: at each level, the block of its
    // group nearest to that rank that holds one.
    template <bool Below>
    std::size_t descend(std::size_t level, std::size_t entry) const
    {
        for (; level > 0; --level) {
            const std::size_t first = entry << RECENCY_FAN_BITS;
            entry = nearest_holding<Below>(level - 1, first, first + RECENCY_FAN);
        }
        return entry;
    }

    template <bool Below>
    std::int32_t nearest(std::int32_t rank) const
    {
        auto entry = static_cast<std::size_t>(rank);
        for (std::size_t level = 0;; ++level) {
            const std::size_t found = nearest_in_group<Below>(level, entry);
            if (found != NONE) {
                return static_cast<std::int32_t>(descend<Below>(level, found));
            }
            if (level == recency.newest.size()) {
                return -1;  // the top level is one group
            }
            entry >>= RECENCY_FAN_BITS;
        }
    }
};

}  // namespace

rank_recency make_rank_recency(std::size_t ranks)
{
    rank_recency recency;
    for (std::size_t blocks = ranks; blocks > RECENCY_FAN;) {
        blocks = (blocks + RECENCY_FAN - 1) / RECENCY_FAN;
        recency.newest.emplace_back((blocks + RECENCY_FAN - 1) / RECENCY_FAN * RECENCY_FAN, -1);
    }
    return recency;
}

std::int32_t nearest_below(const rank_recency& recency, std::span<const std::int32_t> suffix_at, std::int32_t rank,
                           recency_window window)
{
    return search{recency, suffix_at, window}.nearest<true>(rank);
}

std::int32_t nearest_above(const rank_recency& recency, std::span<const std::int32_t> suffix_at, std::int32_t rank,
                           recency_window window)
{
    return search{recency, suffix_at, window}.nearest<false>(rank);
}

}  // namespace encoder
