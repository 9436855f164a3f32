#include "encoder/suffix_tree.h"

#include <bit>
#include <cstddef>
#include <span>

namespace encoder {
namespace {

std::size_t at(std::int32_t i)
{
    return static_cast<std::size_t>(i);
}

// A node whose range of ranks is still open: its depth, and its first rank.
struct open_node {
    std::int32_t depth;
    std::int32_t id;
    std::int32_t first;
};

// A bit for each position where a run of one nibble starts: the first,
// and each that differs from the one before.
std::vector<std::uint64_t> run_starts(std::span<const std::uint8_t> text, std::size_t n)
{
    std::vector<std::uint64_t> starts(n / 64 + 1);
    for (std::size_t i = 0; i < n; ++i) {
        starts[i / 64] |= std::uint64_t{i == 0 || text[i] != text[i - 1]} << (i % 64);
    }
    return starts;
}

// Whether the `length` nibbles from q are one nibble repeated: no run
// starts after q among them.
bool in_one_run(const std::vector<std::uint64_t>& starts, std::int32_t q, std::int32_t length)
{
    const auto first = static_cast<std::size_t>(q) + 1;
    const auto last = static_cast<std::size_t>(q + length);  // one past
    for (std::size_t word = first / 64; word * 64 < last; ++word) {
        std::uint64_t bits = starts[word];
        if (word == first / 64) {
            bits &= ~std::uint64_t{0} << (first % 64);
        }
        if (bits != 0) {
            return word * 64 + static_cast<std::size_t>(std::countr_zero(bits)) >= last;
        }
    }
    return true;
}

}  // namespace

// One pass over the boundaries between neighbouring ranks, as in a walk of
// the tree's nodes from the bottom up: the open nodes form a stack of
// growing depth. The boundary between ranks r - 1 and r, whose suffixes
// share lcp[r] nibbles, closes the open nodes deeper than that, each a
// child of the node below it on the stack or, if that is shallower than
// lcp[r], of a node opened there, which starts where the last one closed
// started. The suffix of rank r - 1 belongs to the deeper of the node on
// top before the boundary, of depth lcp[r - 1], and the one it opens: the
// one it opens only where it closes none.
suffix_tree build_suffix_tree(const suffix_index& index, std::int64_t most_steps, std::int32_t cut_depth)
{
    // The node above one whose next node up is `id`, of `depth`.
    const auto above = [cut_depth](std::int32_t id, std::int32_t depth) {
        return depth <= cut_depth ? SUFFIX_TREE_ROOT : id;
    };
    const auto n = static_cast<std::int32_t>(index.suffix_at.size());
    suffix_tree tree;
    tree.nodes.reserve(at(n) + 1);
    tree.nodes.push_back({0, SUFFIX_TREE_ROOT, -1});
    tree.parent_at.resize(at(n), SUFFIX_TREE_ROOT);
    std::vector<open_node> open{{0, SUFFIX_TREE_ROOT, 0}};
    // A node of one nibble repeated costs the walks of its runs' first
    // positions alone; each later position of a run, a step for the node
    // whose newest position it knows, and one where the run ends.
    const std::vector<std::uint64_t> starts = run_starts(index.text, at(n));
    tree.path_nodes = 2 * std::int64_t{n};
    for (const std::uint64_t word : starts) {
        tree.path_nodes -= 2 * std::popcount(word);
    }
    const auto of_one_nibble = [&index, &starts](const open_node& node) {
        const std::int32_t q = index.suffix_at[at(node.first)];
        return node.depth == 1 || (index.text[at(q)] == index.text[at(q + 1)] && in_one_run(starts, q, node.depth));
    };
    for (std::int32_t r = 1; r <= n; ++r) {
        const std::int32_t shared = r < n ? index.lcp[at(r)] : 0;
        // The suffix of rank r - 1 belongs to the node on top, unless a
        // deeper one opens here.
        std::int32_t parent = above(open.back().id, open.back().depth);
        std::int32_t first = r - 1;
        std::int32_t adopted = SUFFIX_TREE_ROOT;  // a closed node whose parent opens here, if not the root
        while (shared < open.back().depth) {
            const open_node closed = open.back();
            open.pop_back();
            tree.path_nodes += of_one_nibble(closed) ? 1 : r - closed.first;
            first = closed.first;
            if (shared <= open.back().depth) {
                tree.nodes[at(closed.id)].parent = above(open.back().id, open.back().depth);
            } else {
                adopted = closed.id;
            }
        }
        if (shared > open.back().depth) {
            const auto id = static_cast<std::int32_t>(tree.nodes.size());
            tree.nodes.push_back({shared, SUFFIX_TREE_ROOT, -1});
            if (adopted != SUFFIX_TREE_ROOT) {
                tree.nodes[at(adopted)].parent = above(id, shared);
            } else if (first == r - 1) {
                parent = above(id, shared);  // nothing closed: the new node is the deepest
            }
            open.push_back({shared, id, first});
        }
        tree.parent_at[at(index.suffix_at[at(r - 1)])] = parent;
        if (tree.path_nodes > most_steps) {
            break;
        }
    }
    return tree;
}

}  // namespace encoder
