#include "encoder/tree_finder.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <utility>

#include "encoder/needed_classes.h"
#include "encoder/nibble_compare.h"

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

std::int32_t next_long_run(std::span<const std::uint8_t> nibbles, std::int32_t from)
{
    static_assert(PAIR_DEPTH == 2, "three neighbours compared");
    const std::uint8_t* s = nibbles.data();
    const std::size_t size = nibbles.size();
    std::size_t p = std::max<std::size_t>(static_cast<std::size_t>(from), 1);
    // Eight positions at a time, while the words read lie within the string:
    // byte k of each difference is 0 where the pair it compares agrees.
    for (; p + PAIR_DEPTH + 8 <= size; p += 8) {
        const std::uint64_t differ = (load_bytes(s + p - 1) ^ load_bytes(s + p)) |
                                     (load_bytes(s + p) ^ load_bytes(s + p + 1)) |
                                     (load_bytes(s + p + 1) ^ load_bytes(s + p + 2));
        if (const std::uint64_t alike = bytes_equal_to(differ, 0); alike != 0) {
            return static_cast<std::int32_t>(p + static_cast<std::size_t>(std::countr_zero(alike)) / 8);
        }
    }
    for (; p + PAIR_DEPTH < size; ++p) {
        if (s[p - 1] == s[p] && s[p + 1] == s[p] && s[p + 2] == s[p]) {
            return static_cast<std::int32_t>(p);
        }
    }
    return static_cast<std::int32_t>(size);
}

std::int32_t watch_runs(tree_finder& finder)
{
    const std::int32_t i = finder.position;
    if (i < finder.run_end) {
        return finder.run_end - i;
    }
    std::vector<suffix_tree_node>& nodes = finder.tree.nodes;
    if (i == finder.run_end && i > 0) {
        const std::int32_t length = finder.run_end - finder.run_start;
        std::int32_t v = finder.tree.parent_at[static_cast<std::size_t>(finder.run_start + 1)];
        while (v != SUFFIX_TREE_ROOT && nodes[static_cast<std::size_t>(v)].depth >= length) {
            v = nodes[static_cast<std::size_t>(v)].parent;
        }
        for (; v != SUFFIX_TREE_ROOT; v = nodes[static_cast<std::size_t>(v)].parent) {
            nodes[static_cast<std::size_t>(v)].newest = i - nodes[static_cast<std::size_t>(v)].depth;
        }
    }
    const std::span<const std::uint8_t> s = finder.nibbles;
    finder.quiet_until = next_long_run(s, i);
    if (finder.quiet_until != i) {
        return 0;
    }
    const auto at = static_cast<std::size_t>(i);
    std::size_t end = at + PAIR_DEPTH + 1;
    while (end < s.size() && s[end] == s[at]) {
        ++end;
    }
    finder.run_start = i - 1;
    finder.run_end = static_cast<std::int32_t>(end);
    return finder.run_end - i;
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
