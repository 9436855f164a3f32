#include "encoder/suffix_tree.h"

#include <algorithm>
#include <cstddef>
#include <span>

#include "encoder/nibble_compare.h"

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

// What runs of one nibble save the walks, `saved`: each position p of a
// run [a, b) but its first reads one node of the run's own and leaves the
// others, where its walk would meet one for each depth from 1 to b - p,
// the nibbles left of the run: the run itself gives a node of each (lemma
// 14 in docs/encoder.md). The run's end sets them again, about one a
// position, which the count leaves out. And `in_pairs`, fewer steps than
// runs of two nibbles in turn cost the walks: from a position with k
// nibbles of such a run left, a walk meets a node for about every other
// depth up to k, which the run gives as a run of one nibble gives its own;
// counted by whole words of eight positions, each the run's w-th, at 16w.
struct run_steps {
    std::int64_t saved = 0;
    std::int64_t in_pairs = 0;
};

// Eight positions at a time, from the padded text: where none is like the
// one before and no run goes on into them, they save nothing.
run_steps steps_of_runs(std::span<const std::uint8_t> text, std::size_t n)
{
    run_steps steps;
    std::int64_t alike = 0;         // the positions of the run of one nibble since its first
    std::int64_t paired_words = 0;  // of the run of two nibbles in turn, so far
    const auto step = [&](std::size_t k) {
        alike = text[k] == text[k - 1] ? alike + 1 : 0;
        steps.saved += std::max<std::int64_t>(alike - 1, 0);
    };
    if (n > 1) {
        step(1);
    }
    for (std::size_t i = 2; i < n; i += 8) {
        const std::uint64_t word = load_bytes(&text[i]);
        const std::uint64_t before = load_bytes(&text[i - 1]);
        paired_words = word == load_bytes(&text[i - 2]) && word != before ? paired_words + 1 : 0;
        steps.in_pairs += 16 * paired_words;
        if (bytes_equal_to(word ^ before, 0) == 0 && alike == 0) {
            continue;
        }
        for (std::size_t k = i; k < i + 8 && k < n; ++k) {
            step(k);
        }
    }
    return steps;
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
    const run_steps runs = steps_of_runs(index.text, at(n));
    if (runs.in_pairs > most_steps) {
        tree.path_nodes = runs.in_pairs;
        return tree;
    }
    tree.nodes.reserve(at(n) + 1);
    tree.nodes.push_back({0, SUFFIX_TREE_ROOT, -1});
    tree.parent_at.resize(at(n), SUFFIX_TREE_ROOT);
    std::vector<open_node> open{{0, SUFFIX_TREE_ROOT, 0}};
    tree.path_nodes = -runs.saved;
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
            tree.path_nodes += r - closed.first;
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
