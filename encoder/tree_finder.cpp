#include "encoder/tree_finder.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "encoder/needed_classes.h"

namespace encoder {
namespace {

// The steps of the walks, for every position of the string, up to which
// the tree costs less than the match finder. A step is a few word
// operations, but waits for the one before it; the match finder's work
// shrinks where long repeats spare it classes, which lengthen the walks
// too, so that above this many the finder is often the faster.
constexpr std::int64_t STEPS_PER_POSITION = 10;

static_assert(distance_last(CODE_CLASSES - 1) >= 2 * static_cast<std::int32_t>(ENCODE_LIMIT),
              "the farthest class reaches every earlier position");

// The walks of the next CLIMBS positions, each a step up a round ahead of
// it, fetch the nodes they will read: each waits for memory, and the walk
// of one position for nothing but its own nodes.
void climb_ahead(tree_finder& finder)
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

}  // namespace

std::int64_t most_tree_steps(std::int32_t n)
{
    return STEPS_PER_POSITION * n;
}

bool suits_suffix_tree(const suffix_tree& tree, std::int32_t n)
{
    return tree.path_nodes <= most_tree_steps(n);
}

tree_finder make_tree_finder(suffix_tree tree)
{
    tree_finder finder{std::move(tree), {}, 0};
    for (std::size_t p = 0; p < CLIMBS && p < finder.tree.parent_at.size(); ++p) {
        finder.climbing[p] = finder.tree.parent_at[p];
    }
    return finder;
}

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
class_matches next_matches(tree_finder& finder, search_limits limits)
{
    const std::int32_t i = finder.position;
    std::vector<suffix_tree_node>& nodes = finder.tree.nodes;
    class_matches matches;
    // The classes that may still be needed, from the first: those the
    // cover leaves, once the longest match is known, whose need the depth
    // of the nodes so far reaches.
    unsigned classes = CODE_CLASSES + 1;
    // The oldest newest position that gives a class cheaper than those so far.
    std::int32_t oldest = std::max(0, i - distance_last(CODE_CLASSES - 1));
    climb_ahead(finder);
    std::int32_t v = finder.tree.parent_at[static_cast<std::size_t>(i)];
    while (v != SUFFIX_TREE_ROOT) {
        suffix_tree_node& node = nodes[static_cast<std::size_t>(v)];
        const std::int32_t newest = node.newest;
        node.newest = i;
        v = node.parent;
        if (newest >= oldest) {
            if (classes > CODE_CLASSES) {
                classes = uncovered_classes(i + node.depth, limits);
            }
            const unsigned d = distance_class_of(i - newest);
            classes = std::min(classes, classes_reached_by(limits, node.depth));
            // Without branches, as the classes needed are as good as random.
            const bool needed = d < classes;
            matches.of_class[d] = needed ? class_match{node.depth, i - newest} : class_match{};
            matches.classes |= static_cast<unsigned>(needed) << d;
            const unsigned cheaper = std::min(d, classes);
            if (cheaper == 0) {
                break;
            }
            oldest = std::max(0, i - distance_last(cheaper - 1));
        }
    }
    for (; v != SUFFIX_TREE_ROOT; v = nodes[static_cast<std::size_t>(v)].parent) {
        nodes[static_cast<std::size_t>(v)].newest = i;
    }
    ++finder.position;
    return matches;
}

}  // namespace encoder
