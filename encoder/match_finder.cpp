#include "encoder/match_finder.h"

#include <algorithm>
#include <cstddef>

namespace encoder {
namespace {

std::int32_t distance_first(unsigned d)
{
    return static_cast<std::int32_t>(distance_class_firsts[d]);
}

std::int32_t distance_last(unsigned d)
{
    return static_cast<std::int32_t>(distance_class_firsts[d + 1] - 1);
}

// Lets the position at distance `first` into the window of class d, and
// the one just past distance `last` out of it.
void slide_window(match_finder& finder, unsigned d)
{
    const std::int32_t entering = finder.position - distance_first(d);
    const std::int32_t leaving = finder.position - distance_last(d) - 1;
    if (entering >= 0) {
        insert(finder.windows[d], finder.index.rank_of[static_cast<std::size_t>(entering)]);
    }
    if (leaving >= 0) {
        erase(finder.windows[d], finder.index.rank_of[static_cast<std::size_t>(leaving)]);
    }
}

// The longer of the matches with the sort neighbours `below` and `above`
// (-1 for none) of the suffix ranked `rank`, if longer than `floor`.
class_match longer_neighbour(const match_finder& finder, std::int32_t rank, std::int32_t below, std::int32_t above,
                             std::int32_t floor)
{
    class_match best;
    for (const std::int32_t neighbour : {below, above}) {
        if (neighbour < 0) {
            continue;
        }
        const std::int32_t length = common_prefix_over(finder.index, rank, neighbour, floor);
        if (length > best.length) {
            best.length = length;
            best.distance = finder.position - finder.index.suffix_at[static_cast<std::size_t>(neighbour)];
        }
    }
    return best;
}

// The longest match of the position with any other suffix: the longer of
// those with its two sort neighbours. No distance class reaches further.
std::int32_t longest_anywhere(const suffix_index& index, std::int32_t rank)
{
    const auto r = static_cast<std::size_t>(rank);
    return std::max(index.lcp[r], r + 1 < index.lcp.size() ? index.lcp[r + 1] : 0);
}

}  // namespace

match_finder make_match_finder(std::span<const std::uint8_t> nibbles)
{
    match_finder finder;
    finder.index = build_suffix_index(nibbles);
    for (rank_set& window : finder.windows) {
        window = make_rank_set(static_cast<std::int32_t>(nibbles.size()));
    }
    return finder;
}

class_matches next_matches(match_finder& finder)
{
    class_matches matches;
    const std::int32_t rank = finder.index.rank_of[static_cast<std::size_t>(finder.position)];
    const std::int32_t longest = longest_anywhere(finder.index, rank);
    std::int32_t reach = 0;  // the longest match of the classes before d
    for (unsigned d = 0; d < CODE_CLASSES && finder.position >= distance_first(d); ++d) {
        slide_window(finder, d);
        const std::int32_t floor = std::max(reach, shortest_useful_match(d) - 1);
        if (floor >= longest) {
            continue;
        }
        const rank_set& window = finder.windows[d];
        matches[d] =
            longer_neighbour(finder, rank, member_below(window, rank), member_above(window, rank), floor);
        if (matches[d].length <= floor) {
            matches[d] = {};
        }
        reach = std::max(reach, matches[d].length);
    }
    ++finder.position;
    return matches;
}

}  // namespace encoder
