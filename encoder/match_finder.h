// Finds, at each position of a nibble string, the longest match in each
// distance class that the parse needs: among all earlier positions whose
// distance takes the same number of nibbles to code, the one whose suffix
// shares the longest prefix with the suffix at the position. That prefix
// may run past the position: a back-reference that overlaps what it
// produces. No distance is skipped, so the cheapest distance class that
// reaches a given length is never missed. A class is needed where its
// match is longer than those of all cheaper classes and at least
// shortest_useful_match long (docs/encoder.md, lemmas 2 and 5, say why
// the others are not).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "encoder/class_matches.h"
#include "encoder/gram_starts.h"
#include "encoder/rank_recency.h"
#include "encoder/rank_set.h"
#include "encoder/suffix_index.h"

namespace encoder {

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
    gram_starts starts;         // of the positions before `position`
    std::size_t grams = 0;      // the first LONGEST_GRAM nibbles from `position`, as grams_at reads them
    std::int32_t position = 0;  // the position the next call of next_matches reports
};

match_finder make_match_finder(std::span<const std::uint8_t> nibbles);

// The same over the string's index, built beforehand.
match_finder make_match_finder(suffix_index index);

// The longest match of each distance class that is needed at the finder's
// position, and a length of 0 for the others; then the finder moves on by
// one. Called once for each position, in increasing order.
class_matches next_matches(match_finder& finder, search_limits limits);

}  // namespace encoder
