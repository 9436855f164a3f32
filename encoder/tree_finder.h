// Finds the matches that the match finder (match_finder.h) finds by a walk
// up the suffix tree (suffix_tree.h) from each position in turn. Each node
// keeps the newest position so far among its suffixes, which shares with
// the position the node's depth and no more: the lowest node whose newest
// position lies within a class's distances gives the longest match with
// those distances, at the nearest distance that reaches it. The walk sets
// each node's newest position to the one it walks from. A walk takes a
// step for each node above the position, a few in most strings, but as
// many as the length of the run in a run of a few nibbles in turn (a run
// of one nibble walks the tree once: run_left); suits_suffix_tree tells,
// ahead of the parse.
//
// The walks need no node of PAIR_DEPTH nibbles or fewer: no class needs so
// short a match at any slack (docs/encoder.md, lemmas 2 and 9), but class
// 0 one of PAIR_DEPTH nibbles, which the newest position that starts with
// the same pair of nibbles gives. So the tree the finder walks is cut at that depth
// (build_suffix_tree's cut_depth), and a table of pairs takes the place of
// its top.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "encoder/class_matches.h"
#include "encoder/count_writer.h"
#include "encoder/needed_classes.h"
#include "encoder/suffix_tree.h"

namespace encoder {

inline constexpr std::size_t CLIMBS = 4;

inline constexpr std::int32_t PAIR_DEPTH = 2;
// A bound on a node's newest position that no position meets: the walk's
// once it has no cheaper class left to find.
inline constexpr std::int32_t NO_CHEAPER_CLASS = std::numeric_limits<std::int32_t>::max();
static_assert(SHORTEST_NEED == PAIR_DEPTH, "no class needs a match shorter than a pair");
static_assert(
    [] {
        for (const auto& reached : classes_reached) {
            if (reached[PAIR_DEPTH] != 1) {
                return false;
            }
        }
        return true;
    }(),
    "a match of a pair serves class 0 alone, at every slack");

struct tree_finder {
    suffix_tree tree;  // cut at PAIR_DEPTH
    std::span<const std::uint8_t> nibbles;
    // newest_of_pair[g]: the newest position so far that starts with the
    // pair of nibbles g, high nibble first; -1 for none.
    std::array<std::int32_t, 256> newest_of_pair{};
    // climbing[p % CLIMBS]: for each of the next CLIMBS positions p, the
    // node its walk has been fetched up to.
    std::array<std::int32_t, CLIMBS> climbing{};
    std::int32_t position = 0;  // the position the next call of next_matches reports
    // The run of one nibble watched last, to its end: from run_start, the
    // last position of it whose walk was whole, to run_end (docs/encoder.md,
    // lemma 14, t and b).
    std::int32_t run_start = 0;
    std::int32_t run_end = 0;
    // No run is watched, nor starts to be, before this position.
    std::int32_t quiet_until = 0;
};

// The most steps of the walks up the tree, in all, for which they take
// less work than the match finder, for a string of n nibbles; and whether
// `tree` takes no more.
std::int64_t most_tree_steps(std::int32_t n);
bool suits_suffix_tree(const suffix_tree& tree, std::int32_t n);

// The finder for the string `nibbles`, whose tree, cut at PAIR_DEPTH, is
// `tree`; the string must outlive it.
tree_finder make_tree_finder(suffix_tree tree, std::span<const std::uint8_t> nibbles);

// The first position p >= from, p >= 1, at which the nibbles from p - 1 to
// p + PAIR_DEPTH are one nibble repeated; the string's size where none is.
std::int32_t next_long_run(std::span<const std::uint8_t> nibbles, std::int32_t from);

// The walk is defined here, for the parse to inline: it is called once a
// position, and is short enough that the call, with the matches returned
// through memory, costs a few percent of the encoder's time.

// The walks of the next CLIMBS positions, each a step up a round ahead of
// it, fetch the nodes they will read: each waits for memory, and the walk
// of one position for nothing but its own nodes.
inline void climb_ahead(tree_finder& finder)
{
    const std::vector<suffix_tree_node>& nodes = finder.tree.nodes;
    for (std::int32_t& node : finder.climbing) {
        node = nodes[static_cast<std::size_t>(node)].parent;
        __builtin_prefetch(&nodes[static_cast<std::size_t>(node)]);
    }
    const auto next = static_cast<std::size_t>(finder.position) + CLIMBS;
    std::int32_t& slot = finder.climbing[next % CLIMBS];
    slot = next < finder.tree.parent_at.size() ? finder.tree.parent_at[next] : SUFFIX_TREE_ROOT;
    __builtin_prefetch(&nodes[static_cast<std::size_t>(slot)]);
}

// The newest position before the finder's that starts with the same pair
// of nibbles, -1 for none or where fewer than a pair are left; and the
// finder's position becomes the newest for its pair.
inline std::int32_t take_pair(tree_finder& finder)
{
    static_assert(PAIR_DEPTH == 2);
    const auto i = static_cast<std::size_t>(finder.position);
    if (finder.nibbles.size() - i < PAIR_DEPTH) {
        return -1;
    }
    const unsigned pair = static_cast<unsigned>(finder.nibbles[i]) << 4 | finder.nibbles[i + 1];
    return std::exchange(finder.newest_of_pair[pair], finder.position);
}

// The run of one nibble that the finder's position lies in, where the
// position is past its first and the run goes on past PAIR_DEPTH nibbles
// more: the walks from there leave the nodes of its nibble alone, which
// are set as the walks would have set them once the run ends, from the
// walk of the run's position after the first that the finder watched
// (docs/encoder.md, lemma 14). What is left of the run from the position,
// or 0 where it lies in no such run.
std::int32_t watch_runs(tree_finder& finder);

inline std::int32_t run_left(tree_finder& finder)
{
    return finder.position < finder.quiet_until ? 0 : watch_runs(finder);
}

// The walk of next_matches. Within a run of one nibble past its first
// position, the nodes no deeper than what is left of the run, `left`, are
// the nibble's own: the newest position of each is the one before
// (lemma 14).
template <bool InRun>
[[gnu::always_inline]] inline class_matches walk(tree_finder& finder, search_limits limits, std::int32_t left)
{
    const std::int32_t i = finder.position;
    std::vector<suffix_tree_node>& nodes = finder.tree.nodes;
    class_matches matches;
    // The classes that may still be needed, from the first: those the
    // cover leaves, once the longest match is known, whose need the depth
    // of the nodes so far reaches.
    unsigned classes = CODE_CLASSES + 1;
    // How old a node's newest position may be and still give a class
    // cheaper than those found so far.
    std::int32_t oldest = std::max(0, i - distance_last(CODE_CLASSES - 1));
    std::int32_t v = finder.tree.parent_at[static_cast<std::size_t>(i)];
    while (v != SUFFIX_TREE_ROOT) {
        suffix_tree_node& node = nodes[static_cast<std::size_t>(v)];
        const bool of_run = InRun && node.depth <= left;
        const std::int32_t newest = of_run ? i - 1 : node.newest;
        if (!of_run) {
            node.newest = i;
        }
        v = node.parent;
        if (newest >= oldest) {
            if (classes > CODE_CLASSES) {
                classes = uncovered_classes(i + node.depth, limits);
            }
            const unsigned d = distance_class_of(i - newest);
            classes = std::min(classes, classes_reached_by(limits, node.depth));
            // Without branches, as the classes needed are as good as random:
            // a match of none where the class is not needed.
            const bool needed = d < classes;
            const std::int32_t kept = -static_cast<std::int32_t>(needed);
            matches.of_class[d] = {node.depth & kept, (i - newest) & kept};
            matches.classes |= static_cast<unsigned>(needed) << d;
            const unsigned cheaper = std::min(d, classes);
            if (cheaper == 0) {
                oldest = NO_CHEAPER_CLASS;
                break;
            }
            oldest = std::max(0, i - distance_last(cheaper - 1));
        }
    }
    for (; v != SUFFIX_TREE_ROOT && !(InRun && nodes[static_cast<std::size_t>(v)].depth <= left);
         v = nodes[static_cast<std::size_t>(v)].parent) {
        nodes[static_cast<std::size_t>(v)].newest = i;
    }
    // In place of the nodes of a pair, cut off the tree: class 0's match of
    // a pair, where no node so far gave class 0.
    const std::int32_t paired = take_pair(finder);
    if (paired >= std::max(oldest, i - distance_last(0))) {
        if (classes > CODE_CLASSES) {
            classes = uncovered_classes(i + PAIR_DEPTH, limits);
        }
        if (classes > 0) {
            matches.set(0, {PAIR_DEPTH, i - paired});
        }
    }
    ++finder.position;
    return matches;
}

// The same as next_matches(match_finder&, search_limits): the longest match
// of each distance class that is needed at the finder's position, and a
// length of 0 for the others; then the finder moves on by one.
//
// Going up, the nodes hold more suffixes, so their newest positions are no
// older and their classes no dearer, and they are shallower: each class
// takes the first node whose newest position lies within its distances,
// the classes from the farthest down. So where a node's class is cheaper
// than those of the nodes below it, its depth is that class's match, longer
// than the matches of the cheaper classes, which come from the nodes above;
// the first such node gives the longest match of all. The other classes'
// matches are no longer than a cheaper class's, and not needed. Nor, above
// a node, is a class whose need its depth does not reach. Once no cheaper
// class is left that the nodes above may give, the walk only sets them.
//
// Within a run, a call: the parse's loop keeps the walk of other positions
// alone, which it runs far more often.
[[gnu::noinline]] inline class_matches walk_in_run(tree_finder& finder, search_limits limits, std::int32_t left)
{
    return walk<true>(finder, limits, left);
}

[[gnu::always_inline]] inline class_matches next_matches(tree_finder& finder, search_limits limits)
{
    climb_ahead(finder);
    const std::int32_t left = run_left(finder);
    if (left != 0) {
        return walk_in_run(finder, limits, left);
    }
    return walk<false>(finder, limits, 0);
}

}  // namespace encoder
