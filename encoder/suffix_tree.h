// The branching nodes of a nibble string's suffix tree, read off its
// suffix array and LCP array: each node is a range of sort ranks whose
// suffixes share a prefix of `depth` nibbles that no wider range shares,
// an LCP interval. The prefix shared by two suffixes is the depth of the
// lowest node that holds both; the root, which holds every suffix with a
// shared prefix of none, is node 0, its own parent.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "encoder/suffix_index.h"

namespace encoder {

struct suffix_tree_node {
    std::int32_t depth;   // the nibbles its suffixes share, at least 1 below the root
    std::int32_t parent;  // the node above it
    // The newest position so far among the starts of its suffixes, for
    // the finder that walks the tree (tree_finder.h); -1 for none.
    std::int32_t newest;
};

inline constexpr std::int32_t SUFFIX_TREE_ROOT = 0;

struct suffix_tree {
    std::vector<suffix_tree_node> nodes;
    // parent_at[i]: the lowest node that holds the suffix at i.
    std::vector<std::int32_t> parent_at;
    // The nodes below the root above all suffixes, summed: the steps of the
    // walks from every suffix up to the root; less, in a run of one nibble,
    // the nodes of the run's own but one that the walks of its later
    // positions leave (tree_finder.h, run_left).
    std::int64_t path_nodes = 0;
};

// Gives up, as soon as the steps counted pass `most_steps`, on a tree
// whose walks would take more: its path_nodes is then over `most_steps`,
// and the rest of it unbuilt. The nodes of `cut_depth` nibbles or fewer
// are cut off the walks, for walks that have no use for matches that
// short: a node whose parent is one of them has the root above it
// instead, as has a suffix whose lowest node is one of them. path_nodes
// still counts them.
suffix_tree build_suffix_tree(const suffix_index& index,
                              std::int64_t most_steps = std::numeric_limits<std::int64_t>::max(),
                              std::int32_t cut_depth = 0);

}  // namespace encoder
