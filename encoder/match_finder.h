// Finds, at each position of a nibble string, the longest match in each
// distance class that the parse needs: among all earlier positions whose
// distance takes the same number of nibbles to code, the one whose suffix
// shares the longest prefix with the suffix at the position. That prefix
// may run past the position: a back-reference that overlaps what it
// produces. No distance is skipped, so the cheapest distance class that
// reaches a given length is never missed. A class is needed where its
// match is longer than those of all cheaper classes and at least
// shortest_useful_match long (see optimal_parse.cpp for why the others
// are not).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "encoder/count_writer.h"
#include "encoder/rank_recency.h"
#include "encoder/rank_set.h"
#include "encoder/suffix_index.h"

namespace encoder {

// The nibbles of a back-reference of `length` at a distance of class d, and
// of a literal run of `count`.
constexpr std::int32_t back_reference_nibbles(std::int32_t length, unsigned d)
{
    unsigned l = 0;
    while (static_cast<std::uint32_t>(length) >= length_class_firsts[l + 1]) {
        ++l;
    }
    return static_cast<std::int32_t>(1 + l + 1 + d);
}

constexpr std::int32_t literal_run_nibbles(std::int32_t count)
{
    return static_cast<std::int32_t>(1 +
                                     codec::class_of(codec::literal_count_code, static_cast<std::uint32_t>(count))) +
           count;
}

// The shortest back-reference at a distance of class d that takes fewer
// nibbles than a literal run of its length. Every longer one does too: a
// literal run grows by at least a nibble with each nibble it carries, a
// back-reference by at most one.
inline constexpr std::array<std::int32_t, CODE_CLASSES> shortest_useful_matches = [] {
    std::array<std::int32_t, CODE_CLASSES> lengths{};
    for (unsigned d = 0; d < CODE_CLASSES; ++d) {
        lengths[d] = 1;
        while (back_reference_nibbles(lengths[d], d) > literal_run_nibbles(lengths[d])) {
            ++lengths[d];
        }
    }
    return lengths;
}();

constexpr std::int32_t shortest_useful_match(unsigned d)
{
    return shortest_useful_matches[d];
}

static_assert(shortest_useful_match(0) == 1 && shortest_useful_match(1) == 2 && shortest_useful_match(2) == 3 &&
              shortest_useful_match(3) == 4 && shortest_useful_match(4) == 4 && shortest_useful_match(5) == 6);

struct class_match {
    std::int32_t length = 0;    // 0 when the class has no match at the position
    std::int32_t distance = 0;  // a distance in the class that reaches `length`
};

using class_matches = std::array<class_match, CODE_CLASSES>;

// Each distance class but the nearest keeps the sort ranks of the positions
// whose distance from the current position lies in the class: a window
// that slides one position on for each position visited. Among the members
// of a window, the longest match of a suffix is with its nearest neighbour
// in sort order, below or above (the one below where both reach as far).
// The nearest class, distances 1 to 8, has no window (windows[0] is
// empty): its eight positions are compared with the current one directly,
// and give the same neighbours.
struct match_finder {
    suffix_index index;
    // longest[i]: the longest match of position i with an earlier one,
    // laid out in text order so that the finder reads it in sequence.
    std::vector<std::int32_t> longest;
    std::array<rank_set, CODE_CLASSES> windows;
    // The positions before `position` by rank, kept instead of the windows
    // where the classes are searched at few positions: its upkeep costs
    // less, and its searches more.
    rank_recency visited;
    bool windowed = true;       // whether the windows are kept up to `position`
    std::int32_t searches = 0;  // of the classes with windows, since the last look at their number
    // newest_start[k - 2][g]: the newest position before `position` whose
    // first k nibbles, for k = 2, 3, 4, read g as a number; -1 for none.
    std::array<std::vector<std::int32_t>, 3> newest_start;
    std::int32_t position = 0;  // the position the next call of next_matches reports
};

match_finder make_match_finder(std::span<const std::uint8_t> nibbles);

// The most back-references the parse keeps that cover later ones.
inline constexpr std::size_t COVERS = 2;

// What the parse knows at a position that spares the finder classes (see
// optimal_parse.cpp): a class is not needed where each of its
// back-references would take more than `slack` nibbles above the nibbles it
// copies; nor, for the first cover whose reach the position's longest match
// ends by, the classes from its first_class on.
struct search_limits {
    struct cover_limit {
        std::int32_t reach;
        unsigned first_class;
    };

    std::int32_t slack;
    std::array<cover_limit, COVERS> covers;  // nearest reach first
    std::size_t cover_count;
};

// The longest match of each distance class that is needed at the finder's
// position, and a length of 0 for the others; then the finder moves on by
// one. Called once for each position, in increasing order.
class_matches next_matches(match_finder& finder, search_limits limits);

}  // namespace encoder
