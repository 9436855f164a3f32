// Finds the matches that the match finder (match_finder.h) finds by a walk
// up the suffix tree (suffix_tree.h) from each position in turn. Each node
// keeps the newest position so far among its suffixes, which shares with
// the position the node's depth and no more: the lowest node whose newest
// position lies within a class's distances gives the longest match with
// those distances, at the nearest distance that reaches it. The walk sets
// each node's newest position to the one it walks from. A walk takes a
// step for each node above the position, a few in most strings, but as
// many as the length of the run in a run of one nibble; suits_suffix_tree
// tells, ahead of the parse.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "encoder/class_matches.h"
#include "encoder/suffix_tree.h"

namespace encoder {

inline constexpr std::size_t CLIMBS = 4;

struct tree_finder {
    suffix_tree tree;
    // climbing[p % CLIMBS]: for each of the next CLIMBS positions p, the
    // node its walk has been fetched up to.
    std::array<std::int32_t, CLIMBS> climbing{};
    std::int32_t position = 0;  // the position the next call of next_matches reports
};

// The most steps of the walks up the tree, in all, for which they take
// less work than the match finder, for a string of n nibbles; and whether
// `tree` takes no more.
std::int64_t most_tree_steps(std::int32_t n);
bool suits_suffix_tree(const suffix_tree& tree, std::int32_t n);

tree_finder make_tree_finder(suffix_tree tree);

// The same as next_matches(match_finder&, search_limits): the longest match
// of each distance class that is needed at the finder's position, and a
// length of 0 for the others; then the finder moves on by one.
class_matches next_matches(tree_finder& finder, search_limits limits);

}  // namespace encoder
