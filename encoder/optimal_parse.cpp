// A parse is a path from position 0 to position n over the input's nibbles
// s[0, n): a literal run of count c >= 1 leads from i to i + c, and a
// back-reference of length L at distance D, 1 <= D <= i, leads from i to
// i + L if s[i + k] = s[i + k - D] for every k < L. The decoder copies one
// nibble at a time, so that is all a back-reference needs, even where
// i + k - D >= i and it copies nibbles it has just produced (D < L): it
// needs exactly that the suffixes of s at i - D and at i share a prefix of
// L nibbles. So the longest match at distance D is the common prefix of
// those two suffixes, which the suffix index gives, overlap included.
//
// A token's weight is the nibbles of its code, then one token: weights are
// compared by nibbles first and by tokens on a tie. The end marker adds the
// same to every path. No token's cost depends on another's, so the lightest
// path is the stream of fewest nibbles and, among those, of fewest tokens.
// Every token leads to a later position, so one pass over the positions in
// increasing order finds it: when the pass reaches j, every token into j
// starts at some i < j whose lightest path from 0 was known when the pass
// was at i. The pass offers the back-references from i when it is at i,
// and takes the literal runs into j when it reaches j; then the lightest
// path to j is known.
//
// Literal runs are kept in full: for each class k of the literal count,
// the run into j from i costs 1 + k + (j - i) nibbles, so the best start is
// the one with the least weight(i) - i in the window of counts of class k.
// The window of class k >= 1 is as wide as a block of starts, 4 * 8^k, so
// it covers the end of one block and the start of the next: its least
// value is the lesser of the least from its first start to the end of that
// block, kept for the block when it is complete, and the least from the
// start of the next block to its last start, kept as the window moves on.
//
// Back-references are pruned, without making the lightest path heavier.
// Length class l holds the match lengths whose code has l continuation
// nibbles, from first(l) to last(l); distance class d likewise. A
// back-reference of length class l at a distance of class d costs
// (1 + l) + (1 + d) nibbles, whatever the length and distance within them.
// A literal run of count c in count class k costs lit(c) = 1 + k + c.
// Let W(t) be the least weight of a path from t to n.
//
// (a) First, a back-reference of length L that costs more nibbles than
//     lit(L) is on no lightest path, from any t: in a path that has it,
//     put in its place a literal run of L, or, where a literal run of C
//     follows it, lengthen that run by L at its front. The first has
//     lit(L) nibbles and the same tokens. The second adds L nibbles and
//     raises the count's class by at most 1 + k(L), since each class is
//     eight times the size of the one before: at most lit(L) nibbles, and
//     one token fewer. Either way the path gets lighter. So the graph G
//     without these tokens has the same least weights W(t). Of two
//     back-references in the same classes the longer one costs more than
//     lit() no sooner, as lit() grows by at least a nibble a nibble and a
//     back-reference by at most one; so for distance class d, G drops
//     exactly those shorter than shortest_useful_match(d).
// (b) W(t + 1) <= W(t). Shorten the first token of a lightest path from t
//     by one nibble: a literal run of c >= 2 nibbles becomes one of c - 1,
//     a back-reference of length L >= 2 at distance D becomes one of length
//     L - 1 at the same distance (it still matches, and D <= t < t + 1),
//     and a token of one nibble is dropped. A smaller number never takes
//     more nibbles to code, so this path from t + 1 has no more nibbles
//     and no more tokens.
// (c) At i, let M be the longest match among the distances of distance
//     class d, and D one that reaches it. A back-reference at i of length
//     L in length class l, at a distance of class d, has L <= M. The one of
//     length L' = min(last(l), M) at distance D is in the same two classes,
//     so it has the same nibbles and is one token too, and it leads to
//     i + L' >= i + L, from which by (b) the rest of the way weighs no
//     more. It is in G if the first one is, being no shorter. So for each
//     pair of classes only length L' is offered.
// (d) The distance classes are visited cheapest first, which is what lets
//     a class be judged against those before it. A class whose M is no
//     longer than that of a cheaper class is skipped: for every length
//     class, the cheaper class of the longest M so far, which was offered,
//     offers a length at least as long for fewer nibbles, which by (b)
//     weighs no more, and is in G if the first one is.
//
// Neither (c) nor (d) replaces a token by more than one, so they hold for
// the tie on tokens as for nibbles. Then W'(t), the least weight from t in
// the pruned graph, equals W(t) for every t, by induction from the end:
// W'(n) = W(n) = 0; at t < n, the first token of a lightest path from t
// in G is either offered, or replaced by (c) or (d) with one that is
// offered, weighs no more and leads no earlier, so that W'(t) <= W(t) by
// (b) and the induction, and W'(t) >= W(t) because the pruned graph has
// only tokens of the full one. The forward pass finds the lightest path
// from 0 to n in the pruned graph, which weighs W'(0) = W(0).
//
// Two more steps spare the pass work and change nothing it keeps. The
// pass takes, at each node, the first token that reaches it at its least
// weight from 0: back-references in the order of their starts, then a
// literal run only if it weighs less; of equal literal runs, the one that
// starts last.
// (e) A path to a node with two literal runs in a row is heavier than the
//     same path with them merged: a run of C1 + C2 takes no more nibbles
//     than runs of C1 and C2, as the class of C1 + C2 is at most one above
//     the larger of theirs, and is one token fewer. Where the pass keeps a
//     literal run into a node, every back-reference into it weighs more,
//     so every lightest path to it ends in a literal run, and one that goes
//     on with a literal run is beaten by the merged run. So literal runs
//     start only at 0 and at the nodes last reached by a back-reference.
//     The run the pass took before into a node started at one of those:
//     one from elsewhere was beaten by a merged one. So it takes the same.
// (f) Leaving out the tokens of (a) changes nothing it keeps: on the path it
//     traces, which has none of them, every node keeps its least weight,
//     and every token offered before the one it keeps still weighs more,
//     as no weight got smaller; so each keeps the same token.
// (g) Nor does leaving out a back-reference from j to q = j + L of c
//     nibbles where c - L > slack(j) = H + V + j - F(j): F(j) the nibbles
//     of the path kept to j, V the least F(e) - e over the nodes e <= j
//     that literal runs start at, and H the most nibbles a count code
//     takes with its token nibble. The pass weighs at q the literal run
//     from that e, of at most F(e) + (q - e) + H nibbles, fewer than the
//     back-reference's F(j) + c. So at q it keeps that run or a token that
//     weighs less still, with the back-reference offered or not, and it
//     keeps the same at every node. Within a distance class the cheapest
//     back-references for their length are the longest, as their nibbles
//     grow by at most one with each nibble of length; so a class whose
//     longest possible match takes more than its length and the slack is
//     not searched at all. Where the path to j runs close to the literal
//     runs, as in data that does not compress, the slack is small, and few
//     classes are searched.
#include "encoder/optimal_parse.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <limits>

#include "encoder/count_writer.h"
#include "encoder/match_finder.h"

namespace encoder {
namespace {

// A path's weight in one integer: its nibbles above its token count, so
// that comparing weights compares nibbles first and then tokens.
using weight = std::int64_t;
constexpr int TOKEN_BITS = 20;  // a parse has at most 2 * ENCODE_LIMIT tokens < 2^20

constexpr weight token_weight(std::int64_t nibbles)
{
    return (nibbles << TOKEN_BITS) + 1;
}

constexpr weight UNREACHED = std::numeric_limits<weight>::max();

std::size_t as_index(std::int32_t i)
{
    return static_cast<std::size_t>(i);
}

// A position of the path, as far as the pass has come.
struct node {
    weight best = UNREACHED;    // the least weight of a path from 0 to here
    std::int32_t from = 0;      // where the last token of that path starts
    std::int32_t distance = 0;  // its distance; 0 for a literal run
};

// A start of a literal run with its value, weight(start) - start, in one
// integer that orders by value first and then prefers the later start, as
// the pass does (see (e) below): the value above START_BITS bits that hold
// the start counted down from the top. A node that no run starts at has
// NO_START, which is above every real one.
using start_key = std::int64_t;
constexpr int START_BITS = 18;  // a parse has at most 2 * ENCODE_LIMIT < 2^18 positions
constexpr start_key START_MASK = (start_key{1} << START_BITS) - 1;
constexpr start_key NO_START = std::numeric_limits<start_key>::max() / 2;

// Weight of the path to `start` less one nibble for each position before
// it, for a node that a literal run may start at (see (e) below): 0, and
// those the path kept reaches with a back-reference.
start_key key_of(const node& at, std::int32_t start)
{
    // |value| < 2^38, so the key stays far from the ends of its type.
    const weight value = at.best - (weight{start} << TOKEN_BITS);
    const start_key key = value * (start_key{1} << START_BITS) + (START_MASK - start);
    return start == 0 || at.distance != 0 ? key : NO_START;
}

weight value_of(start_key key)
{
    return key >> START_BITS;  // an arithmetic shift in C++20: the floor
}

std::int32_t start_of(start_key key)
{
    return static_cast<std::int32_t>(START_MASK - (key & START_MASK));
}

// The keys of the nodes as far back as a window looks when it takes a
// start in: the last KEY_RING of them (or of all, where fewer), each
// written once its node is final.
constexpr std::size_t KEY_RING = 32768;

struct start_keys {
    std::vector<start_key> ring;
    std::size_t mask;  // ring.size() - 1, a power of two less one

    explicit start_keys(std::size_t n) : ring(std::min(KEY_RING, std::bit_ceil(n + 1))), mask(ring.size() - 1) {}

    start_key& operator[](std::int32_t start) { return ring[as_index(start) & mask]; }
    start_key operator[](std::int32_t start) const { return ring[as_index(start) & mask]; }
};

// The starts of the literal runs of one count class k >= 1 into the current
// position j: the counts first_count to last_count, a block's width apart.
struct literal_window {
    std::int32_t first_count;
    std::int32_t last_count;
    std::int32_t header;  // nibbles of the token nibble and the continuation nibbles
    std::size_t mask;     // the block's width less one
    // The least key from each start of the last complete block to its end,
    // at the start's place in the block; empty where the input is too short
    // for a run of last_count, as then no block is complete before the
    // window reaches back to 0.
    std::vector<start_key> to_block_end;
    start_key from_block_start = NO_START;  // the least key from the newest block's start to j - first_count
};

// The blocks' places are masks, so every class from 1 on is a power of two wide.
static_assert([] {
    for (unsigned k = 1; k < CODE_CLASSES; ++k) {
        if (!std::has_single_bit(codec::class_last(codec::literal_count_code, k) -
                                 codec::class_first(codec::literal_count_code, k) + 1)) {
            return false;
        }
    }
    return true;
}());

// Class 0, counts 1 to 3, is looked at start by start; it has no window.
std::array<literal_window, CODE_CLASSES - 1> make_literal_windows(std::size_t n)
{
    std::array<literal_window, CODE_CLASSES - 1> windows;
    for (unsigned k = 1; k < CODE_CLASSES; ++k) {
        literal_window& window = windows[k - 1];
        window.first_count = static_cast<std::int32_t>(codec::class_first(codec::literal_count_code, k));
        window.last_count = static_cast<std::int32_t>(codec::class_last(codec::literal_count_code, k));
        window.header = static_cast<std::int32_t>(1 + k);
        const auto width = static_cast<std::size_t>(window.last_count - window.first_count + 1);
        window.mask = width - 1;
        if (n >= as_index(window.last_count)) {
            window.to_block_end.resize(width);
        }
    }
    return windows;
}

// Every class but the last completes a block within KEY_RING nodes of its
// newest start; the last never completes one, as its newest start,
// j - first_count, stays below last_count - first_count.
static_assert(codec::class_last(codec::literal_count_code, CODE_CLASSES - 2) < KEY_RING &&
              codec::class_first(codec::literal_count_code, CODE_CLASSES - 1) < KEY_RING &&
              2 * ENCODE_LIMIT < codec::class_last(codec::literal_count_code, CODE_CLASSES - 1));

// Lets the window's newest start, j - first_count, in.
void enter(literal_window& window, const start_keys& keys, std::int32_t newest)
{
    const std::size_t place = as_index(newest) & window.mask;
    window.from_block_start = place == 0 ? keys[newest] : std::min(window.from_block_start, keys[newest]);
    if (place == window.mask) {
        // The block is complete: the least keys to its end, from the end back.
        start_key least = NO_START;
        for (std::size_t back = 0; back <= window.mask; ++back) {
            least = std::min(least, keys[newest - static_cast<std::int32_t>(back)]);
            window.to_block_end[window.mask - back] = least;
        }
    }
}

start_key least_key(const literal_window& window, std::int32_t j)
{
    const std::int32_t oldest = j - window.last_count;
    if (oldest < 0) {
        return window.from_block_start;  // the window starts at 0, in the newest block
    }
    return std::min(window.to_block_end[as_index(oldest) & window.mask], window.from_block_start);
}

// Takes the best literal run into j, whose nodes before j are all final:
// of the classes the cheapest first, the first that weighs less than the
// way into j found so far. Then the node is final, and so is its key.
void pull_literal_runs(std::vector<node>& nodes, std::array<literal_window, CODE_CLASSES - 1>& windows,
                       start_keys& keys, std::int32_t j)
{
    weight best = nodes[as_index(j)].best;
    std::int32_t from = -1;
    // Class 0: a count of 1 to 3.
    start_key least = NO_START;
    for (std::int32_t count = 1; count <= 3 && count <= j; ++count) {
        least = std::min(least, keys[j - count]);
    }
    if (least != NO_START) {
        const weight through = value_of(least) + token_weight(1 + std::int64_t{j});
        if (through < best) {
            best = through;
            from = start_of(least);
        }
    }
    for (literal_window& window : windows) {
        const std::int32_t newest = j - window.first_count;
        if (newest < 0) {
            break;
        }
        enter(window, keys, newest);
        const start_key key = least_key(window, j);
        if (key == NO_START) {
            continue;
        }
        const weight through = value_of(key) + token_weight(window.header + std::int64_t{j});
        if (through < best) {
            best = through;
            from = start_of(key);
        }
    }
    if (from >= 0) {
        nodes[as_index(j)] = {best, from, 0};
    }
    keys[j] = key_of(nodes[as_index(j)], j);
}

// A bound on the literal runs to come, for (g) above: the least value of
// the starts of literal runs so far, in nibbles.
struct literal_bound {
    std::int64_t least_value = std::numeric_limits<std::int64_t>::max();
};

// The most nibbles a literal count code takes with its token nibble.
constexpr std::int64_t LONGEST_LITERAL_HEADER = 1 + (CODE_CLASSES - 1);

// The most nibbles above its length that a back-reference from the final
// node j may take and still weigh less, where it leads, than a literal run
// from the start of least value: (g) above.
std::int32_t back_reference_slack(literal_bound& bound, const node& at, std::int32_t j)
{
    const std::int64_t nibbles = at.best >> TOKEN_BITS;
    if (j == 0 || at.distance != 0) {
        bound.least_value = std::min(bound.least_value, nibbles - j);
    }
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(bound.least_value + j + LONGEST_LITERAL_HEADER - nibbles, 2 * ENCODE_LIMIT));
}

// Offers the back-references at i that survive the pruning to the nodes
// they lead to: the distance classes cheapest first, each only if its
// match is longer than those of the cheaper ones, and for each length
// class the longest length the match allows, if a literal run of that
// length takes more nibbles.
void offer_back_references(std::vector<node>& nodes, std::int32_t i, const class_matches& matches, std::int32_t slack)
{
    std::int32_t reach = 0;
    for (unsigned d = 0; d < CODE_CLASSES; ++d) {
        const class_match match = matches[d];
        if (match.length <= reach) {
            continue;
        }
        reach = match.length;
        for (unsigned l = 0; l < CODE_CLASSES; ++l) {
            const auto first = static_cast<std::int32_t>(length_class_firsts[l]);
            if (first > match.length) {
                break;
            }
            const std::int32_t length =
                std::min(static_cast<std::int32_t>(length_class_firsts[l + 1] - 1), match.length);
            const std::int64_t nibbles = std::int64_t{l} + 1 + d + 1;
            if (length < shortest_useful_match(d) || nibbles - length > slack) {
                continue;
            }
            const weight through = nodes[as_index(i)].best + token_weight(nibbles);
            node& target = nodes[as_index(i + length)];
            if (through < target.best) {
                target = {through, i, match.distance};
            }
        }
    }
}

// The nodes of the lightest paths from 0 to every position, each with the
// last token of its path. The match finder (its index above all) is
// freed before the path is traced.
std::vector<node> lightest_paths(std::span<const std::uint8_t> nibbles)
{
    const auto n = static_cast<std::int32_t>(nibbles.size());
    // The index first: its sort's scratch space is freed before the nodes take theirs.
    match_finder finder = make_match_finder(nibbles);
    std::vector<node> nodes{node{0, 0, 0}};  // the empty path to position 0
    nodes.resize(nibbles.size() + 1);
    auto literal_windows = make_literal_windows(nibbles.size());
    start_keys keys(nibbles.size());
    literal_bound bound;
    for (std::int32_t j = 0;; ++j) {
        pull_literal_runs(nodes, literal_windows, keys, j);
        if (j == n) {
            break;
        }
        const std::int32_t slack = back_reference_slack(bound, nodes[as_index(j)], j);
        offer_back_references(nodes, j, next_matches(finder, slack), slack);
    }
    return nodes;
}

// The tokens of the path to the last node, counted first so that the
// vector is allocated once.
std::vector<token> trace_back(const std::vector<node>& nodes)
{
    const auto end = static_cast<std::int32_t>(nodes.size() - 1);
    std::size_t count = 0;
    for (std::int32_t j = end; j > 0; j = nodes[as_index(j)].from) {
        ++count;
    }
    std::vector<token> tokens(count);
    for (std::int32_t j = end; j > 0; j = nodes[as_index(j)].from) {
        const node& last = nodes[as_index(j)];
        tokens[--count] = {last.from, j - last.from, last.distance};
    }
    return tokens;
}

}  // namespace

std::vector<token> optimal_parse(std::span<const std::uint8_t> nibbles)
{
    return trace_back(lightest_paths(nibbles));
}

}  // namespace encoder
