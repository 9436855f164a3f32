// The parse of a nibble string into the stream of fewest nibbles, and among
// those the one of fewest tokens.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "encoder/match_finder.h"
#include "encoder/token.h"

namespace encoder {

// The match finder a parse takes its matches from. All find the same
// matches, though not always at the same distances: the suffix index's
// (match_finder.h) suits every string, the suffix tree's (tree_finder.h)
// costs less on strings without long runs of a few nibbles, and the
// chains' (chain_finder.h) on strings that repeat little.
enum class finder_choice { cheaper, suffix_index, suffix_tree, chains };

struct parse_options {
    finder_choice finder = finder_choice::cheaper;
    // Whether the pass goes through every position, where it may otherwise
    // stop once what is left of the input can change nothing of the stream
    // (docs/encoder.md, lemma 13): for the tests, which compare the two.
    bool every_position = false;
    // Whether the finder indexes the whole input even where the input ends
    // in a long copy, and the parse stops a few positions into it, where
    // it otherwise indexes only what comes before (end_copy.h).
    bool whole_index = false;
};

// The tokens in order. `nibbles` holds at most 2 * ENCODE_LIMIT nibbles.
std::vector<token> optimal_parse(std::span<const std::uint8_t> nibbles, finder_choice choice = finder_choice::cheaper);
std::vector<token> optimal_parse(std::span<const std::uint8_t> nibbles, parse_options options);
// The same, with the nibbles the finder indexed in `indexed`: all, or the
// prefix before the copy the input ends in.
std::vector<token> optimal_parse(std::span<const std::uint8_t> nibbles, parse_options options, std::int32_t& indexed);

// The parse alone, so that it can be timed without the match finder: the
// matches the parse of `nibbles` takes from the finder at each position,
// and the same parse over those, matches[i] the ones at position i of a
// string of matches.size() nibbles.
std::vector<class_matches> matches_taken(std::span<const std::uint8_t> nibbles);
std::vector<token> parse_matches(std::span<const class_matches> matches);

}  // namespace encoder
