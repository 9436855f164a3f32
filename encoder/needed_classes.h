// Which distance classes a position needs searched, in the order the
// finders search them: cheapest first, each judged against the longest
// match of those before it and against what the parse tells (see
// optimal_parse.cpp for why the others are not needed).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "encoder/class_matches.h"
#include "encoder/count_writer.h"

namespace encoder {

constexpr std::int32_t distance_first(unsigned d)
{
    return static_cast<std::int32_t>(distance_class_firsts[d]);
}

constexpr std::int32_t distance_last(unsigned d)
{
    return static_cast<std::int32_t>(distance_class_firsts[d + 1] - 1);
}

// A back-reference of length 1 in the farthest class takes the most
// nibbles above its length of all.
inline constexpr std::int32_t MOST_EXCESS = back_reference_nibbles(1, CODE_CLASSES - 1) - 1;

// slack_lengths[s][d]: the shortest back-reference of class d that takes no
// more than s nibbles above its length; the longer ones take no more
// either, as the nibbles grow by at most one a nibble of length.
inline constexpr auto slack_lengths = [] {
    std::array<std::array<std::int32_t, CODE_CLASSES>, MOST_EXCESS> lengths{};
    for (std::int32_t s = 0; s < MOST_EXCESS; ++s) {
        for (unsigned d = 0; d < CODE_CLASSES; ++d) {
            std::int32_t length = 1;
            while (back_reference_nibbles(length, d) - length > s) {
                ++length;
            }
            lengths[static_cast<std::size_t>(s)][d] = length;
        }
    }
    return lengths;
}();

// The matches that position i, whose longest match with an earlier
// position is `longest`, needs: those that reach their class's need.
// `search(d, floor, need)` gives the longest match of class d where it is
// at least `need` long, and anything shorter otherwise; `floor` < `need`.
template <class Search>
class_matches needed_matches(std::int32_t i, std::int32_t longest, const search_limits& limits, Search&& search)
{
    std::int32_t classes = CODE_CLASSES;
    for (std::size_t k = 0; k < limits.cover_count; ++k) {
        if (i + longest <= limits.covers[k].reach) {
            classes = std::min(classes, static_cast<std::int32_t>(limits.covers[k].first_class));
            break;
        }
    }
    const std::int32_t slack = limits.slack;
    class_matches matches;
    std::int32_t reach = 0;  // the longest match of the classes before d
    for (unsigned d = 0; static_cast<std::int32_t>(d) < classes && i >= distance_first(d); ++d) {
        // The shortest match the class needs: longer than those of the
        // cheaper classes and than its shortest useful match allows, and,
        // where the slack is small, as in data that does not compress, long
        // enough that the parse does not leave out all its back-references.
        const std::int32_t floor = std::max(reach, shortest_useful_match(d) - 1);
        const std::int32_t need =
            slack < MOST_EXCESS ? std::max(floor + 1, slack_lengths[static_cast<std::size_t>(slack)][d]) : floor + 1;
        if (need > longest) {
            break;  // the floors and the slack's lengths grow with the class
        }
        const class_match found = search(d, floor, need);
        if (found.length >= need) {
            matches[d] = found;
            reach = found.length;
        }
    }
    return matches;
}

}  // namespace encoder
