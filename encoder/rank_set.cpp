/*
 * Sizes a set's zeroed levels, and empties them in place.
 */
#include "encoder/rank_set.h"

#include <algorithm>

namespace encoder {

rank_set make_rank_set(std::int32_t size)
{
    rank_set set;
    const auto words = (static_cast<std::size_t>(size) + 63) / 64;
    // Size 0 still gets one word, and so does `middle`.
    set.low.assign(words == 0 ? 1 : words, 0);
    set.middle.assign((set.low.size() + 63) / 64, 0);
    return set;
}

void clear(rank_set& set)
{
    std::fill(set.low.begin(), set.low.end(), 0);
    std::fill(set.middle.begin(), set.middle.end(), 0);
    // A bit left here would send searches into empty words.
    set.top = 0;
}

}  // namespace encoder
