// Where a string ends in a long copy of what comes before it, as assets
// that repeat a block or are filled to their size do: the parse stops a
// few positions into such a copy (docs/encoder.md, lemma 13), so the match
// finder need only index what comes before, a prefix of the string,
// whose every match that reaches its end goes on to the end of the string.
#pragma once

#include <cstdint>
#include <span>

namespace encoder {

// The string ends in a copy: s[t] = s[t - distance] for every t from
// `start` to the end; `start` is the end where there is none.
struct end_copy {
    std::int32_t start = 0;
    std::int32_t distance = 0;
};

// The longest copy that ends the string, or one nearly as long, among the
// distances at which its last eight nibbles occur before.
end_copy find_end_copy(std::span<const std::uint8_t> nibbles);

// A prefix of a string for the finder to index, in place of the whole
// string: every match from a position up to `last_searched` with an
// earlier position that reaches `end` reaches the end of the string too.
struct searched_prefix {
    std::int32_t end = 0;
    std::int32_t last_searched = 0;
};

// The prefix for a string that ends in `copy`, a little past the copy's
// start; where its last LONG_GRAM nibbles occur at a distance at which the
// rest of the string does not follow them, or the copy is too short to
// spare much, none: an end of 0.
searched_prefix prefix_before_copy(std::span<const std::uint8_t> nibbles, end_copy copy);

}  // namespace encoder
