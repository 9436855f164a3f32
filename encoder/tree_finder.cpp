#include "encoder/tree_finder.h"

#include <cstddef>
#include <utility>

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

}  // namespace

std::int64_t most_tree_steps(std::int32_t n)
{
    return STEPS_PER_POSITION * n;
}

bool suits_suffix_tree(const suffix_tree& tree, std::int32_t n)
{
    return tree.path_nodes <= most_tree_steps(n);
}

tree_finder make_tree_finder(suffix_tree tree, std::span<const std::uint8_t> nibbles)
{
    tree_finder finder{std::move(tree), nibbles, {}, {}, 0};
    finder.newest_of_pair.fill(-1);
    for (std::size_t p = 0; p < CLIMBS && p < finder.tree.parent_at.size(); ++p) {
        finder.climbing[p] = finder.tree.parent_at[p];
    }
    return finder;
}

}  // namespace encoder
