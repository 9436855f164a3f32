// Which distance classes a position needs searched, in the order the
// finders search them: cheapest first, each judged against the longest
// match of those before it (docs/encoder.md, lemma 5) and against what
// the parse tells (lemmas 9 and 12).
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

// The distance class of a distance D >= 1.
constexpr unsigned distance_class_of(std::int32_t distance)
{
    return codec::class_of(codec::match_distance_code, static_cast<std::uint32_t>(distance));
}

// A back-reference of length 1 in the farthest class takes the most
// nibbles above its length of all.
inline constexpr std::int32_t MOST_EXCESS = back_reference_nibbles(1, CODE_CLASSES - 1) - 1;

// class_needs[s][d]: the shortest match of class d that the parse may
// take where its slack is s, or any slack from MOST_EXCESS on: one at least
// shortest_useful_match(d) long (docs/encoder.md, lemma 2), and one whose back-references take no
// more than s nibbles above their length, so that the parse does not leave
// them all out; the longer ones take no more either, as the nibbles grow
// by at most one a nibble of length. Both grow with the class.
inline constexpr auto class_needs = [] {
    std::array<std::array<std::int32_t, CODE_CLASSES>, MOST_EXCESS + 1> needs{};
    for (std::int32_t s = 0; s <= MOST_EXCESS; ++s) {
        for (unsigned d = 0; d < CODE_CLASSES; ++d) {
            std::int32_t length = shortest_useful_match(d);
            while (back_reference_nibbles(length, d) - length > s) {
                ++length;
            }
            needs[static_cast<std::size_t>(s)][d] = length;
        }
    }
    return needs;
}();

// The classes before the first that the cover of `limits` leaves out, for
// a position whose longest match with an earlier one ends at `end`: all
// where that end lies beyond its reach.
inline unsigned uncovered_classes(std::int32_t end, const search_limits& limits)
{
    return end <= limits.cover.reach ? std::min(limits.cover.first_class, CODE_CLASSES) : CODE_CLASSES;
}

// The longest need of all: that of the farthest class where the slack is 0.
inline constexpr std::int32_t LONGEST_NEED = class_needs[0][CODE_CLASSES - 1];
// The shortest: that of the nearest class where the slack is the largest.
inline constexpr std::int32_t SHORTEST_NEED = class_needs[MOST_EXCESS][0];

// classes_reached[s][L]: the classes, from the first, whose need at slack s
// a match of L nibbles reaches, or of more than LONGEST_NEED where L is
// that; the needs grow with the class, so those are the first ones.
inline constexpr auto classes_reached = [] {
    std::array<std::array<std::uint8_t, LONGEST_NEED + 1>, MOST_EXCESS + 1> reached{};
    for (std::size_t s = 0; s < reached.size(); ++s) {
        for (std::int32_t length = 0; length <= LONGEST_NEED; ++length) {
            const auto needs = class_needs[s];
            reached[s][static_cast<std::size_t>(length)] = static_cast<std::uint8_t>(
                std::count_if(needs.begin(), needs.end(), [length](std::int32_t need) { return length >= need; }));
        }
    }
    return reached;
}();

// The shortest match each class may have at the slack of `limits`.
inline const std::array<std::int32_t, CODE_CLASSES>& needs_at(const search_limits& limits)
{
    return class_needs[static_cast<std::size_t>(std::min(limits.slack, MOST_EXCESS))];
}

// The classes whose need at the slack of `limits` a match of `length` reaches.
inline unsigned classes_reached_by(const search_limits& limits, std::int32_t length)
{
    return classes_reached[static_cast<std::size_t>(std::min(limits.slack, MOST_EXCESS))]
                          [static_cast<std::size_t>(std::min(length, LONGEST_NEED))];
}

// The matches that position i, whose longest match with an earlier
// position is `longest`, needs: in each class, cheapest first, the longest
// match if it reaches the class's need and is longer than the matches of
// the cheaper classes. `search(d, need)` gives the longest match of class
// d where it is at least `need` long, and anything shorter otherwise.
template <class Search>
class_matches needed_matches(std::int32_t i, std::int32_t longest, const search_limits& limits, Search&& search)
{
    const auto classes = static_cast<std::int32_t>(uncovered_classes(i + longest, limits));
    const std::array<std::int32_t, CODE_CLASSES>& needs = needs_at(limits);
    class_matches matches;
    std::int32_t reach = 0;  // the longest match of the classes before d
    for (unsigned d = 0; static_cast<std::int32_t>(d) < classes && i >= distance_first(d); ++d) {
        const std::int32_t need = std::max(reach + 1, needs[d]);
        if (need > longest) {
            break;  // the needs grow with the class
        }
        const class_match found = search(d, need);
        if (found.length >= need) {
            matches.set(d, found);
            reach = found.length;
        }
    }
    return matches;
}

}  // namespace encoder
