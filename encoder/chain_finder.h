// Finds the matches that the match finder (match_finder.h) finds, without
// a suffix index, for strings that repeat little. At each position it
// walks the chain of the earlier positions that start with the same four
// nibbles, nearest first, and measures the prefix each shares with it: the
// longest match of each distance class of four nibbles or more, and the
// longest with any earlier position. Shorter matches come from the chains
// of two and three nibbles, within the class's distances. A walk takes a
// step for each earlier position on its chain, so the finder suits a string
// in which few pairs of positions start alike, as data that does not
// compress; suits_chains tells, ahead of the parse.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "encoder/class_matches.h"
#include "encoder/gram_starts.h"

namespace encoder {

struct chain_finder {
    // The nibbles, then NIBBLE_PADDING entries of PAD_VALUE.
    std::vector<std::uint8_t> text;
    gram_starts starts;  // of the positions before `position`
    // earlier[k - SHORTEST_GRAM][p]: the newest position before p that
    // starts with the same k nibbles as p; -1 for none. Written as the
    // finder passes p, before it is read: left uninitialised, as fresh
    // pages cost.
    std::array<std::unique_ptr<std::int32_t[]>, LONGEST_GRAM - SHORTEST_GRAM + 1> earlier;
    std::uint32_t seen_nibbles = 0;  // bit v for a nibble v before `position`
    // A bit set for each gram of LONGEST_GRAM + 1 nibbles that a position
    // before `position` starts with, the gram's number shifted down by
    // longer_gram_shift: where the finder's gram's is clear, no match is
    // longer than LONGEST_GRAM.
    std::vector<std::uint64_t> longer_grams_seen;
    int longer_gram_shift = 0;
    // The matches on the chain of the position before, of more than
    // LONGEST_GRAM nibbles, nearest first: at the same distance the match
    // at the position is one nibble shorter, with no need to measure it.
    std::vector<class_match> carried;
    std::vector<class_match> carrying;  // those of the position, as the walk finds them
    std::size_t grams = 0;              // the first LONGEST_GRAM nibbles from `position`, as grams_at reads them
    std::int32_t position = 0;          // the position the next call of next_matches reports
};

// Whether the chains take fewer steps in all than the suffix index takes
// work: few pairs of positions share their first four nibbles.
bool suits_chains(std::span<const std::uint8_t> nibbles);

chain_finder make_chain_finder(std::span<const std::uint8_t> nibbles);

// The same as next_matches(match_finder&, search_limits): the longest match
// of each distance class that is needed at the finder's position, and a
// length of 0 for the others; then the finder moves on by one.
class_matches next_matches(chain_finder& finder, search_limits limits);

}  // namespace encoder
