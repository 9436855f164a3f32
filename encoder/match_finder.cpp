#include "encoder/match_finder.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <utility>

#include "encoder/needed_classes.h"
#include "encoder/nibble_compare.h"

namespace encoder {
namespace {

static_assert(2 * ENCODE_LIMIT <= RANK_SET_LIMIT, "a window holds the rank of every nibble");

// Lets the position at distance `first` into the window of each class, and
// the one just past distance `last` out of it: the classes that have such
// a position are the nearest ones, as many for long stretches of positions.
void slide_windows(match_finder& finder)
{
    const std::int32_t i = finder.position;
    for (unsigned d = 1; d < CODE_CLASSES && i >= distance_first(d); ++d) {
        insert(finder.windows[d], finder.index.rank_of[static_cast<std::size_t>(i - distance_first(d))]);
    }
    for (unsigned d = 1; d < CODE_CLASSES && i > distance_last(d); ++d) {
        erase(finder.windows[d], finder.index.rank_of[static_cast<std::size_t>(i - distance_last(d) - 1)]);
    }
}

// A sort neighbour of the finder's position: its rank (-1 for none) and
// the start of its suffix.
struct sort_neighbour {
    std::int32_t rank = -1;
    std::int32_t start = 0;
};

sort_neighbour neighbour_of_rank(const match_finder& finder, std::int32_t rank)
{
    return {rank, rank < 0 ? 0 : finder.index.suffix_at[static_cast<std::size_t>(rank)]};
}

// The longer of the matches with the sort neighbours `below` and `above`
// of the suffix ranked `rank`, if longer than `floor`.
class_match longer_neighbour(const match_finder& finder, std::int32_t rank, sort_neighbour below, sort_neighbour above,
                             std::int32_t floor)
{
    const suffix_index& index = finder.index;
    // The position's suffix runs past nibble `floor`: floor < longest_previous.
    const std::uint8_t at_floor = index.text[static_cast<std::size_t>(finder.position + floor)];
    class_match best;
    for (const sort_neighbour neighbour : {below, above}) {
        if (neighbour.rank < 0) {
            continue;
        }
        // Suffixes that differ at nibble `floor` share no more than it.
        if (index.text[static_cast<std::size_t>(neighbour.start + floor)] != at_floor) {
            continue;
        }
        const std::int32_t length = common_prefix(index, rank, finder.position, neighbour.rank, neighbour.start);
        if (length > best.length) {
            best = {length, finder.position - neighbour.start};
        }
    }
    return best;
}

// The match of the nearest distance class (1 to 8), if longer than
// `floor`, as its window would give it, from the sort neighbours of the
// position among those distances. Those that do not agree with the
// position at its first nibble and at nibble `floor`, which a word of the
// eight nibbles before it tells, share no more than `floor` with it; and
// on each side the nearest in sort order of the others shares the most.
class_match nearest_class_match(const match_finder& finder, std::int32_t rank, std::int32_t floor)
{
    const suffix_index& index = finder.index;
    const std::int32_t i = finder.position;
    const auto at = [](std::int32_t p) { return static_cast<std::size_t>(p); };
    std::uint32_t candidates = 0;  // bit k for the position i - 8 + k
    if (i >= 8) {
        const std::uint8_t* before = &index.text[at(i - 8)];
        const std::uint64_t agree = bytes_equal_to(load_bytes(before), index.text[at(i)]) &
                                    bytes_equal_to(load_bytes(before + floor), index.text[at(i + floor)]);
        for (std::uint64_t bits = agree; bits != 0; bits &= bits - 1) {
            candidates |= 1U << (std::countr_zero(bits) / 8);
        }
    } else {
        candidates = 0xFFU & ~((1U << (8 - i)) - 1);
    }
    sort_neighbour below;
    sort_neighbour above;
    for (; candidates != 0; candidates &= candidates - 1) {
        const std::int32_t start = i - 8 + std::countr_zero(candidates);
        const std::int32_t r = index.rank_of[at(start)];
        if (r < rank) {
            if (r > below.rank) {
                below = {r, start};
            }
        } else if (above.rank < 0 || r < above.rank) {
            above = {r, start};
        }
    }
    return longer_neighbour(finder, rank, below, above, floor);
}

// The longest match of each position with an earlier one, the longest
// previous factor: no distance class reaches further. It is the longer of
// the matches with the nearest ranks below and above whose suffixes start
// earlier. One walk up the ranks keeps a stack of the starts it has met
// that no later-met start below them undercuts, each with the prefix it
// shares with the one beneath it. A new rank pops the starts later than
// its own: it is the nearest rank above each of them that starts earlier,
// and the prefix it shares with each is the least of the shares on the way
// down to it. The start left on top is the nearest below that starts
// earlier, and the prefix shared with it the least of all those shares.
std::vector<std::int32_t> longest_previous(const suffix_index& index)
{
    struct met {
        std::int32_t start;
        std::int32_t beneath;  // the prefix shared with the one beneath
    };
    const std::vector<std::int32_t>& lcp = index.lcp;
    const std::size_t n = lcp.size();
    std::vector<std::int32_t> longest(n);
    std::vector<met> stack;
    stack.reserve(n);
    for (std::size_t r = 0; r < n; ++r) {
        // The prefix shared with the rank just below, the top of the stack.
        std::int32_t shared = lcp[r];
        const std::int32_t start = index.suffix_at[r];
        while (!stack.empty() && stack.back().start > start) {
            std::int32_t& popped = longest[static_cast<std::size_t>(stack.back().start)];
            popped = std::max(popped, shared);
            shared = std::min(shared, stack.back().beneath);
            stack.pop_back();
        }
        if (stack.empty()) {
            shared = 0;
        }
        longest[static_cast<std::size_t>(start)] = shared;
        stack.push_back({start, shared});
    }
    return longest;
}

}  // namespace

match_finder make_match_finder(std::span<const std::uint8_t> nibbles)
{
    return make_match_finder(build_suffix_index(nibbles));
}

match_finder make_match_finder(suffix_index index)
{
    const std::size_t n = index.suffix_at.size();
    match_finder finder;
    finder.starts = make_gram_starts();
    finder.index = std::move(index);
    finder.grams = grams_at(finder.index.text.data(), 0);
    finder.longest = longest_previous(finder.index);
    for (unsigned d = 1; d < CODE_CLASSES; ++d) {
        finder.windows[d] = make_rank_set(static_cast<std::int32_t>(n));
    }
    finder.visited = make_rank_recency(n);
    return finder;
}

// Every STRETCH positions the finder weighs the searches of the classes
// with windows against the windows' upkeep, of two rank-set changes a class
// a position: below FEW_SEARCHES of them a stretch the windows go, above
// MANY_SEARCHES they are filled again, each with the positions at its
// distances.
constexpr std::int32_t STRETCH = 4096;
constexpr std::int32_t FEW_SEARCHES = STRETCH / 8;
constexpr std::int32_t MANY_SEARCHES = STRETCH / 2;

void weigh_windows(match_finder& finder)
{
    const std::int32_t i = finder.position;
    if (finder.windowed && finder.searches < FEW_SEARCHES) {
        // The recency, not kept while the windows were, takes in every
        // position so far, oldest first.
        for (std::vector<std::int32_t>& level : finder.visited.newest) {
            std::fill(level.begin(), level.end(), -1);
        }
        for (std::int32_t p = 0; p < i; ++p) {
            visit(finder.visited, finder.index.rank_of[static_cast<std::size_t>(p)], p);
        }
        finder.windowed = false;
    } else if (!finder.windowed && finder.searches > MANY_SEARCHES) {
        for (unsigned d = 1; d < CODE_CLASSES; ++d) {
            clear(finder.windows[d]);
            for (std::int32_t p = std::max(0, i - distance_last(d)); p < i - distance_first(d); ++p) {
                insert(finder.windows[d], finder.index.rank_of[static_cast<std::size_t>(p)]);
            }
        }
        finder.windowed = true;
    }
    finder.searches = 0;
}

// The neighbours of the position in sort order among those of class d's
// distances, or, without the windows, among all positions up to its last
// distance (see next_matches).
inline class_match windowed_match(const match_finder& finder, std::int32_t rank, std::int32_t floor, unsigned d)
{
    if (finder.windowed) {
        const rank_set& window = finder.windows[d];
        return longer_neighbour(finder, rank, neighbour_of_rank(finder, member_below(window, rank)),
                                neighbour_of_rank(finder, member_above(window, rank)), floor);
    }
    const recency_window window{std::max(0, finder.position - distance_last(d)), finder.position};
    const std::span<const std::int32_t> suffix_at = finder.index.suffix_at;
    return longer_neighbour(finder, rank,
                            neighbour_of_rank(finder, nearest_below(finder.visited, suffix_at, rank, window)),
                            neighbour_of_rank(finder, nearest_above(finder.visited, suffix_at, rank, window)), floor);
}

// Without the windows, a class asks for the neighbours among all positions
// up to its last distance, not only those at its own distances. Where it
// gets a match longer than its floor, that match is the one its own
// distances give: a position at a cheaper distance shares no more than the
// cheaper class's match, which is at most the floor (at most the reach,
// or, where that class got no match above its own floor, at most that
// floor, and the shortest useful matches grow with the class); and a
// neighbour beyond one that shares no more than the floor, on the same
// side in sort order, shares no more than it either.
class_matches next_matches(match_finder& finder, search_limits limits)
{
    if (finder.position % STRETCH == 0 && finder.position > 0) {
        weigh_windows(finder);
    }
    const std::int32_t i = finder.position;
    const auto size = static_cast<std::int32_t>(finder.longest.size());
    const std::int32_t rank = finder.index.rank_of[static_cast<std::size_t>(i)];
    const std::size_t grams = finder.grams;
    if (finder.windowed) {
        slide_windows(finder);
    }
    const class_matches matches = needed_matches(
        i, finder.longest[static_cast<std::size_t>(i)], limits,
        [&finder, i, size, rank, grams, slack = limits.slack](unsigned d, std::int32_t need) {
            // Where no position of the class's reach starts as this one
            // does, for as many nibbles as the need, the class has none.
            if (slack < MOST_EXCESS && !may_match(finder.starts, i, size, grams, need, distance_last(d))) {
                return class_match{};
            }
            if (d == 0) {
                return nearest_class_match(finder, rank, need - 1);
            }
            ++finder.searches;
            return windowed_match(finder, rank, need - 1, d);
        });
    note_starts(finder.starts, i, size, grams);
    finder.grams = next_grams(grams, finder.index.text.data(), i);
    if (!finder.windowed) {
        visit(finder.visited, rank, i);
    }
    ++finder.position;
    return matches;
}

}  // namespace encoder
