// Finds, at each position of a nibble string, the longest match in each
// distance class: among all earlier positions whose distance takes the same
// number of nibbles to code, the one whose suffix shares the longest prefix
// with the suffix at the position. That prefix may run past the position:
// a back-reference that overlaps what it produces. No distance is skipped,
// so the cheapest distance class that reaches a given length is never
// missed.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "encoder/count_writer.h"
#include "encoder/rank_set.h"
#include "encoder/suffix_index.h"

namespace encoder {

struct class_match {
    std::int32_t length = 0;    // 0 when the class has no match at the position
    std::int32_t distance = 0;  // a distance in the class that reaches `length`
};

using class_matches = std::array<class_match, CODE_CLASSES>;

// Each distance class keeps the sort ranks of the positions whose distance
// from the current position lies in the class: a window that slides one
// position on for each position visited. Among the members of a window,
// the longest match of a suffix is with its nearest neighbour in sort order,
// below or above.
struct match_finder {
    suffix_index index;
    std::array<rank_set, CODE_CLASSES> windows;
    std::int32_t position = 0;  // the position the next call of next_matches reports
};

match_finder make_match_finder(std::span<const std::uint8_t> nibbles);

// The longest match of each distance class at the finder's position, which
// then moves on by one. Called once for each position, in increasing order.
class_matches next_matches(match_finder& finder);

}  // namespace encoder
