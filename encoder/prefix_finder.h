// A match finder of a prefix of the string that the parse parses, where
// every match from the positions the parse searches that reaches the
// prefix's end goes on to the end of the string (end_copy.h): it gives
// the matches that the same finder of the whole string would give.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "encoder/class_matches.h"

namespace encoder {

template <class Finder>
struct prefix_finder {
    Finder finder;             // of the prefix
    std::int32_t indexed = 0;  // the prefix's end
    std::int32_t end = 0;      // the string's
};

// The finder of the prefix finds every match that the finder of the whole
// string finds, as long, but those that reach the prefix's end, which it
// finds as long as they are there, and which go on to the end: those are
// then the longest of all, as they are in the whole string, and of two
// classes with such matches the dearer is no longer, as in the whole
// string. So it takes the same classes, and its matches are the same once
// those that reach the prefix's end are lengthened to the string's end;
// no class needs a match as long as what is left of the prefix after a
// position it searches. The classes that the cover leaves out, given the
// longest match of the position, are the same where the cover leads to
// the end, and none where it leads no farther than the prefix's end; where
// it ends in between, the finder is told it ends before the prefix's end,
// which leaves out the same classes for every match it finds shorter than
// what is left of the prefix.
template <class Finder>
[[gnu::always_inline]] inline class_matches next_matches(prefix_finder<Finder>& prefix, search_limits limits)
{
    const std::int32_t i = prefix.finder.position;
    if (limits.cover.reach >= prefix.indexed && limits.cover.reach < prefix.end) {
        limits.cover.reach = prefix.indexed - 1;
    }
    class_matches matches = next_matches(prefix.finder, limits);
    for (unsigned classes = matches.classes; classes != 0; classes &= classes - 1) {
        class_match& match = matches.of_class[static_cast<std::size_t>(std::countr_zero(classes))];
        if (i + match.length == prefix.indexed) {
            match.length = prefix.end - i;
        }
    }
    return matches;
}

}  // namespace encoder
