// The parse: one pass over the positions in increasing order that finds
// the shortest path from 0 to n, where a literal run or a back-reference is
// an edge weighing its nibbles, then one token. At each position it offers
// the back-references that the finder gives, pruned, and takes the best
// literal run into the next position; it stops once nothing further can
// change the stream. docs/encoder.md states the cost model and proves each
// pruning step as a lemma, which the comments below cite by number.
#include "encoder/optimal_parse.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <limits>
#include <optional>
#include <utility>

#include "encoder/chain_finder.h"
#include "encoder/count_writer.h"
#include "encoder/end_copy.h"
#include "encoder/prefix_finder.h"
#include "encoder/tree_finder.h"

namespace encoder {
namespace {

// The cost of a path in one integer: its nibbles shifted above its token
// count, so that one comparison compares nibbles first and tokens on a
// tie. A literal run of 5 nibbles (count class 1, 1 + 1 + 5 nibbles) adds
// token_weight(7), 7 << 20 plus one token.
using weight = std::int64_t;
constexpr int TOKEN_BITS = 20;  // a parse has at most 2 * ENCODE_LIMIT tokens < 2^20

constexpr weight token_weight(std::int64_t nibbles)
{
    return (nibbles << TOKEN_BITS) + 1;
}

constexpr weight UNREACHED = std::numeric_limits<weight>::max();

constexpr std::size_t as_index(std::int32_t i)
{
    return static_cast<std::size_t>(i);
}

// The last token of a position's shortest path.
struct last_token {
    std::int32_t from = 0;      // where it starts
    std::int32_t distance = 0;  // its distance; 0 for a literal run
};

// What the pass knows of each position, one array a field: the pass
// compares costs far more often than it keeps a token.
struct path_nodes {
    std::vector<weight> best;      // the least cost of a path from 0 to each position
    std::vector<last_token> last;  // the last token of that path

    explicit path_nodes(std::size_t n) : best{0}, last(n + 1)  // the empty path to position 0
    {
        best.resize(n + 1, UNREACHED);
    }
};

// The counts of each class of the literal count: class 0 holds 1 to 3.
struct count_range {
    std::int32_t first;
    std::int32_t last;
};

inline constexpr std::array<count_range, CODE_CLASSES> count_classes = [] {
    std::array<count_range, CODE_CLASSES> classes{};
    for (unsigned k = 0; k < CODE_CLASSES; ++k) {
        classes[k] = {static_cast<std::int32_t>(std::max(codec::class_first(codec::literal_count_code, k), 1U)),
                      static_cast<std::int32_t>(codec::class_last(codec::literal_count_code, k))};
    }
    return classes;
}();

// The last class takes a literal run from 0 to any position
// (docs/encoder.md, lemma 10).
static_assert(as_index(count_classes[CODE_CLASSES - 1].last) >= 2 * ENCODE_LIMIT);

// The nibbles of a literal run's header, its token nibble and continuation
// nibbles, differ by at most this much between two count classes.
constexpr weight HEADER_SPREAD = weight{CODE_CLASSES - 1} << TOKEN_BITS;

// The count class of a literal count c >= 1.
constexpr unsigned count_class_of(std::int32_t count)
{
    return codec::class_of(codec::literal_count_code, static_cast<std::uint32_t>(count));
}

// The positions a literal run into a later position may start at
// (docs/encoder.md, lemma 10), oldest first. A start's value is the cost of
// the shortest path to it less one nibble a position, so that a run from
// it into j costs its value, its header and j nibbles. The values increase
// strictly, none more than HEADER_SPREAD above the first; each is read
// from its position, whose cost is final.
//
// The cheapest run into j is also the cheapest into j + 1, a nibble
// dearer, until its start leaves its count class or a new start comes: it
// is kept with the position where its start leaves the class.
struct literal_starts {
    std::vector<std::int32_t> starts;
    weight least = 0;  // the value of the first, the least of all
    // For each count class, the index of the oldest start within the
    // class's longest count of the position last searched, or past the end
    // where that start was dropped since; and the fewest starts kept since
    // then, below which those indices still hold.
    std::array<std::size_t, CODE_CLASSES> oldest_in_class{};
    std::size_t fewest = 0;
    // The cheapest run into j costs lightest + j nibbles and starts at
    // lightest_start, for each j from the one it was found for up to
    // before `until`; from `until` on, no run into j costs less.
    weight lightest = UNREACHED;
    std::int32_t lightest_start = 0;
    std::int32_t until = 0;

    explicit literal_starts(std::size_t n) { starts.reserve(n + 1); }
};

weight value_of(const path_nodes& nodes, std::int32_t start)
{
    return nodes.best[as_index(start)] - (weight{start} << TOKEN_BITS);
}

// Makes j, whose cost is final, a start if a literal run may start there
// (0, or a position its shortest path reaches by a back-reference:
// docs/encoder.md, lemma 7) and no kept start is cheaper at every later
// position; then drops the starts that j is cheaper than at every later
// position (lemma 10). Its runs of 1 to 3 nibbles (count class 0) are the
// cheapest if no start left costs less: the dropped ones had no smaller
// value and a count class no cheaper.
inline void take_start(literal_starts& kept, const path_nodes& nodes, std::int32_t j)
{
    if (j != 0 && nodes.last[as_index(j)].distance == 0) {
        return;
    }
    std::vector<std::int32_t>& starts = kept.starts;
    const weight value = value_of(nodes, j);
    if (!starts.empty() && value > kept.least + HEADER_SPREAD) {
        return;
    }
    while (!starts.empty() && value_of(nodes, starts.back()) >= value) {
        starts.pop_back();
    }
    kept.fewest = std::min(kept.fewest, starts.size());
    if (starts.empty()) {
        kept.least = value;
    }
    starts.push_back(j);
    const weight run = value + token_weight(1);
    if (run <= kept.lightest) {
        kept.lightest = run;
        kept.lightest_start = j;
        kept.until = j + count_classes[0].last + 1;
    }
}

// Finds the cheapest literal run into j, and how far on it stays the
// cheapest. In each count class the best start is the oldest kept in the
// class's window, which has the least value there; of the classes, the
// cheapest first wins a tie. Only the classes that hold a start are
// visited, from the newest start back, until the least value of all (the
// oldest start's) plus the next class's header costs no less than the
// best run found: no class from there on can win. The run stays the
// cheapest until its start leaves its class.
void find_lightest_run(literal_starts& kept, const path_nodes& nodes, std::int32_t j)
{
    const std::vector<std::int32_t>& starts = kept.starts;
    for (std::size_t& oldest : kept.oldest_in_class) {
        oldest = std::min(oldest, kept.fewest);  // the starts from there on were dropped
    }
    kept.fewest = starts.size();
    kept.lightest = UNREACHED;
    for (std::size_t newer = starts.size(); newer > 0;) {
        const unsigned k = count_class_of(j - starts[newer - 1]);
        const weight header = token_weight(std::int64_t{1} + k);
        if (kept.least + header >= kept.lightest) {
            break;
        }
        // The oldest start of the class lies at or before newer - 1.
        std::size_t& oldest = kept.oldest_in_class[k];
        while (starts[oldest] < j - count_classes[k].last) {
            ++oldest;
        }
        const weight run = value_of(nodes, starts[oldest]) + header;
        if (run < kept.lightest) {
            kept.lightest = run;
            kept.lightest_start = starts[oldest];
            kept.until = starts[oldest] + count_classes[k].last + 1;
        }
        newer = oldest;
    }
}

// Takes the cheapest literal run into j, whose positions before j are all
// final, if it costs less than the best way into j found so far. It is
// searched for only where the cheapest run found before, which has got a
// nibble dearer with each position and still costs no more than any run,
// would beat that way in. Then j's cost is final.
inline void pull_literal_runs(path_nodes& nodes, literal_starts& kept, std::int32_t j)
{
    if (j >= kept.until) {
        if (kept.lightest + (weight{j} << TOKEN_BITS) >= nodes.best[as_index(j)]) {
            return;
        }
        find_lightest_run(kept, nodes, j);
    }
    const weight through = kept.lightest + (weight{j} << TOKEN_BITS);
    if (through < nodes.best[as_index(j)]) {
        nodes.best[as_index(j)] = through;
        nodes.last[as_index(j)] = {kept.lightest_start, 0};
    }
}

// The most nibbles a literal count code takes with its token nibble.
constexpr std::int64_t LONGEST_LITERAL_HEADER = 1 + (CODE_CLASSES - 1);

// The most nibbles above the nibbles it copies that a back-reference from
// the final position i may take and still cost less, where it leads, than
// a literal run from the start of least value, the oldest kept (lemma 9).
std::int32_t back_reference_slack(const literal_starts& kept, const path_nodes& nodes, std::int32_t i)
{
    const std::int64_t least_value = kept.least >> TOKEN_BITS;
    const std::int64_t nibbles = nodes.best[as_index(i)] >> TOKEN_BITS;
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(least_value + i + LONGEST_LITERAL_HEADER - nibbles, 2 * ENCODE_LIMIT));
}

// The length class of a match length.
constexpr unsigned length_class_of(std::int32_t length)
{
    return codec::class_of(codec::match_length_code, static_cast<std::uint32_t>(length));
}

inline constexpr std::array<std::int32_t, CODE_CLASSES> length_class_lasts = [] {
    std::array<std::int32_t, CODE_CLASSES> lasts{};
    for (unsigned l = 0; l < CODE_CLASSES; ++l) {
        lasts[l] = static_cast<std::int32_t>(length_class_firsts[l + 1] - 1);
    }
    return lasts;
}();

// The back-reference that covers later ones (docs/encoder.md, lemma 12):
// of those offered that lead past the current position, one that no other
// offered one beats in both reach and cost; of two, the one that leads
// farther. One that leads no farther than the current position covers
// nothing.
struct cover {
    std::int32_t reach = 0;  // the position it leads to
    weight through = 0;      // the cost of the path through it there

    bool covers(std::int32_t to, weight weight_there) const { return reach >= to && weight_there >= through; }

    // Takes in an offered back-reference that the cover does not cover,
    // unless the cover leads farther.
    void offered(std::int32_t to, weight weight_there)
    {
        if (reach <= to) {
            *this = {to, weight_there};
        }
    }
};

// What the finder may leave out at the final position i: the classes the
// slack rules out (lemma 9), and those whose cheapest back-reference, of
// 2 + d nibbles, the cover covers, where the longest match ends by its
// reach (lemma 12).
search_limits limits_at(const cover& cover_at, const path_nodes& nodes, std::int32_t i, std::int32_t slack)
{
    search_limits limits{slack};
    if (cover_at.reach > i) {
        // The most nibbles c for which the path through i, costing
        // at_i + token_weight(c), costs less than the cover's: from class d
        // on, where 2 + d > c, the cover covers every back-reference.
        const weight margin = cover_at.through - nodes.best[as_index(i)];
        const std::int64_t uncovered = margin <= 1 ? -1 : (margin - 2) >> TOKEN_BITS;
        limits.cover = {cover_at.reach,
                        static_cast<unsigned>(std::clamp<std::int64_t>(uncovered - 1, 0, CODE_CLASSES))};
    }
    return limits;
}

// Keeps the token from i that leads to `to` with a path costing `through`
// if that is cheaper than the best way in found so far.
void relax(path_nodes& nodes, std::int32_t to, weight through, last_token token)
{
    // Without a branch: whether an offer is the cheaper is as good as random.
    weight& best = nodes.best[as_index(to)];
    last_token& last = nodes.last[as_index(to)];
    const bool lighter = through < best;
    best = lighter ? through : best;
    last = lighter ? token : last;
}

// The least cost of a way from position j to n, j < n: one back-reference
// of n - j nibbles at the nearest distances (docs/encoder.md, lemma 13).
weight least_way_to_end(std::int32_t j, std::int32_t n)
{
    return token_weight(2 + std::int64_t{length_class_of(n - j)});
}

// Once a back-reference offered leads to n, with a path costing `w` there,
// the positions ahead of the pass whose cost is low enough that a way
// through them could still reach n for less (docs/encoder.md, lemma 13):
// the farthest of them, or the current position where there is none.
struct light_watch {
    std::int32_t n = 0;
    weight w = 0;
    std::int32_t farthest = 0;

    bool light(std::int32_t j, weight weight_in) const { return weight_in < w - least_way_to_end(j, n); }

    void offered(std::int32_t to, weight through)
    {
        if (to < n && light(to, through)) {
            farthest = std::max(farthest, to);
        }
    }
};

// Offers the back-references at i that survive the pruning to the
// positions they lead to: the distance classes cheapest first, each only
// if its match is longer than those of the cheaper ones (docs/encoder.md,
// lemma 5), and for each length class the longest length the match allows
// (lemma 4), if a literal run of that length takes more nibbles (lemma 2),
// no cheaper class offered it (lemma 11), it takes no more than `slack`
// nibbles above its length (lemma 9) and no back-reference offered before
// covers it (lemma 12). Where `watch` is given, it takes in each offer as
// well.
template <bool watching>
inline void offer_back_references(path_nodes& nodes, cover& cover_at, std::int32_t i, const class_matches& matches,
                                  std::int32_t slack, light_watch* watch = nullptr)
{
    unsigned found = matches.classes;
    const weight at_i = nodes.best[as_index(i)];
    std::int32_t reach = 0;
    for (; found != 0; found &= found - 1) {
        const auto d = static_cast<unsigned>(std::countr_zero(found));
        const class_match match = matches[d];
        const std::int32_t shortest = std::max(reach + 1, shortest_useful_match(d));
        reach = std::max(reach, match.length);
        if (match.length < shortest) {
            continue;
        }
        const last_token token{i, match.distance};
        const unsigned longest = length_class_of(match.length);
        for (unsigned l = length_class_of(shortest); l <= longest; ++l) {
            const std::int32_t length = l < longest ? length_class_lasts[l] : match.length;
            const std::int32_t nibbles = static_cast<std::int32_t>(l + 1 + d + 1);
            const weight through = at_i + token_weight(nibbles);
            if (nibbles - length <= slack && !cover_at.covers(i + length, through)) {
                relax(nodes, i + length, through, token);
                cover_at.offered(i + length, through);
                if constexpr (watching) {
                    watch->offered(i + length, through);
                }
            }
        }
    }
}

// The last position after `from` whose cost `watch` finds low enough, or
// `from` where there is none: searched from n back, a block at a time,
// over the stretches of positions whose distance to n lies in one length
// class and so share one bound.
std::int32_t last_light_node(const path_nodes& nodes, std::int32_t from, const light_watch& watch)
{
    constexpr std::int32_t BLOCK = 16;
    const weight* best = nodes.best.data();
    for (unsigned l = 0; l < CODE_CLASSES; ++l) {
        // The nodes j with n - j in class l: from `first` to before `end`.
        const std::int32_t end = std::max(from + 1, watch.n - static_cast<std::int32_t>(length_class_firsts[l]) + 1);
        const auto before =
            static_cast<std::int32_t>(std::max<std::int64_t>(from + 1, std::int64_t{watch.n} - length_class_lasts[l]));
        const weight bound = watch.w - token_weight(2 + std::int64_t{l});
        std::int32_t j = end;
        for (; j - BLOCK >= before; j -= BLOCK) {
            bool lighter = false;
            for (std::int32_t k = j - BLOCK; k < j; ++k) {
                lighter |= best[k] < bound;
            }
            if (lighter) {
                break;
            }
        }
        for (; j-- > before;) {
            if (best[j] < bound) {
                return j;
            }
        }
    }
    return from;
}

// The rest of lightest_paths' pass from the final position i, once a
// back-reference offered leads to n: on to where lemma 13 lets it stop.
// Returns whether it got there without asking for the matches of a
// position past `last_searched`. Kept out of line: the main pass rarely
// takes it, and inlined it would lengthen that loop.
template <typename matches_source>
[[gnu::noinline]] bool pass_to_the_end(path_nodes& nodes, literal_starts& kept, cover& cover_at, std::int32_t i,
                                       std::int32_t n, matches_source&& matches_at, std::int32_t last_searched)
{
    light_watch watch{n, cover_at.through, 0};
    watch.farthest = last_light_node(nodes, i, watch);
    for (; i < n; ++i) {
        watch.w = cover_at.through;
        if (i > watch.farthest && !watch.light(i, nodes.best[as_index(i)])) {
            pull_literal_runs(nodes, kept, n);
            return true;
        }
        if (i > last_searched) {
            return false;
        }
        const std::int32_t slack = back_reference_slack(kept, nodes, i);
        offer_back_references<true>(nodes, cover_at, i, matches_at(i, limits_at(cover_at, nodes, i, slack)), slack,
                                    &watch);
        pull_literal_runs(nodes, kept, i + 1);
        take_start(kept, nodes, i + 1);
    }
    return true;
}

// How far a pass went: to the last node, or not past `last_searched`.
struct passed_nodes {
    path_nodes nodes;
    bool complete = true;
};

// The shortest paths from 0 to each of the n positions: each position's
// cost and the last token of its path. `matches_at(i, limits)` gives the
// matches at i that the limits leave needed, called once for each position
// in increasing order. The pass stops where lemma 13 lets it, once a
// back-reference offered leads to n, and gives up, incomplete, where it
// would ask for the matches of a position past `last_searched`.
template <typename matches_source>
passed_nodes lightest_paths(std::int32_t n, matches_source&& matches_at, bool stop_early = true,
                            std::int32_t last_searched = std::numeric_limits<std::int32_t>::max())
{
    passed_nodes passed{path_nodes(as_index(n))};
    path_nodes& nodes = passed.nodes;
    literal_starts kept(as_index(n));
    cover cover_at;
    take_start(kept, nodes, 0);
    // The pass stops at `searched`, incomplete where that is before n, or
    // at the first node once a back-reference offered leads to `end`.
    const std::int32_t searched = static_cast<std::int32_t>(std::min<std::int64_t>(n, std::int64_t{last_searched} + 1));
    const std::int32_t end = stop_early ? n : n + 1;
    std::int32_t i = 0;
    for (; i < searched && cover_at.reach < end; ++i) {
        const std::int32_t slack = back_reference_slack(kept, nodes, i);
        offer_back_references<false>(nodes, cover_at, i, matches_at(i, limits_at(cover_at, nodes, i, slack)), slack);
        pull_literal_runs(nodes, kept, i + 1);
        take_start(kept, nodes, i + 1);
    }
    if (cover_at.reach < end) {
        passed.complete = i == n;
        return passed;
    }
    // A back-reference offered leads to n, and node i is final.
    passed.complete = pass_to_the_end(nodes, kept, cover_at, i, n, matches_at, last_searched);
    return passed;
}

// The tokens of the path to the last node, counted first so that the
// vector is allocated once.
std::vector<token> trace_back(const path_nodes& nodes)
{
    const auto end = static_cast<std::int32_t>(nodes.last.size() - 1);
    std::size_t count = 0;
    for (std::int32_t j = end; j > 0; j = nodes.last[as_index(j)].from) {
        ++count;
    }
    std::vector<token> tokens(count);
    for (std::int32_t j = end; j > 0; j = nodes.last[as_index(j)].from) {
        const last_token& last = nodes.last[as_index(j)];
        tokens[--count] = {last.from, j - last.from, last.distance};
    }
    return tokens;
}

// The parse with `finder`'s matches, or none where the pass gives up at
// `last_searched`. The finder is freed before the path is traced.
template <class Finder>
std::optional<std::vector<token>> parse_with(Finder finder, std::int32_t n, bool stop_early, std::int32_t last_searched)
{
    passed_nodes passed = lightest_paths(
        n, [&finder](std::int32_t, search_limits limits) { return next_matches(finder, limits); }, stop_early,
        last_searched);
    finder = {};
    if (!passed.complete) {
        return std::nullopt;
    }
    return trace_back(passed.nodes);
}

// Calls `use` with the finder `choice` names, or the one that costs least,
// for `nibbles`, whose first `indexed` the index, if any, is of (see
// match_ends). The index is built first, and its sort's scratch space
// freed before the tree or the nodes take theirs; the tree finder needs
// neither the index nor the nibbles. The chains read the whole string.
template <class Use>
auto with_finder(std::span<const std::uint8_t> nibbles, std::int32_t indexed, finder_choice choice, Use&& use)
{
    const auto n = static_cast<std::int32_t>(nibbles.size());
    const std::span<const std::uint8_t> prefix = nibbles.first(as_index(indexed));
    const auto use_of_prefix = [&](auto finder) {
        using finder_type = decltype(finder);
        return indexed == n ? use(std::move(finder)) : use(prefix_finder<finder_type>{std::move(finder), indexed, n});
    };
    if (choice == finder_choice::chains || (choice == finder_choice::cheaper && suits_chains(prefix))) {
        return use(make_chain_finder(nibbles));
    }
    suffix_index index = build_suffix_index(prefix);
    if (choice != finder_choice::suffix_index) {
        suffix_tree tree = build_suffix_tree(
            index,
            choice == finder_choice::suffix_tree ? std::numeric_limits<std::int64_t>::max() : most_tree_steps(indexed),
            PAIR_DEPTH);
        if (suits_suffix_tree(tree, indexed) || choice == finder_choice::suffix_tree) {
            index = {};
            return use_of_prefix(make_tree_finder(std::move(tree), prefix));
        }
    }
    return use_of_prefix(make_match_finder(std::move(index)));
}

// `pass(finder, last_searched)`, a pass over the positions of `nibbles`
// with that finder, which gives up, with no result, where it would search
// past `last_searched`: first with a finder of the prefix before the long
// copy that `nibbles` ends in, where it has one and the options leave it,
// which serves where the pass stops within the prefix (end_copy.h); else
// with one of the whole string. `indexed` is then the nibbles the finder
// indexed.
template <class Pass>
auto pass_with_cheaper_finder(std::span<const std::uint8_t> nibbles, const parse_options& options, Pass&& pass,
                              std::int32_t& indexed)
{
    const auto n = static_cast<std::int32_t>(nibbles.size());
    if (!options.every_position && !options.whole_index) {
        const searched_prefix prefix = prefix_before_copy(nibbles, find_end_copy(nibbles));
        if (prefix.end > 0) {
            auto passed = with_finder(nibbles, prefix.end, options.finder,
                                      [&](auto finder) { return pass(std::move(finder), prefix.last_searched); });
            if (passed) {
                indexed = prefix.end;
                return std::move(*passed);
            }
        }
    }
    indexed = n;
    return *with_finder(nibbles, n, options.finder,
                        [&](auto finder) { return pass(std::move(finder), std::numeric_limits<std::int32_t>::max()); });
}

}  // namespace

std::vector<token> optimal_parse(std::span<const std::uint8_t> nibbles, finder_choice choice)
{
    return optimal_parse(nibbles, parse_options{choice});
}

std::vector<token> optimal_parse(std::span<const std::uint8_t> nibbles, parse_options options)
{
    std::int32_t indexed = 0;
    return optimal_parse(nibbles, options, indexed);
}

std::vector<token> optimal_parse(std::span<const std::uint8_t> nibbles, parse_options options, std::int32_t& indexed)
{
    const auto n = static_cast<std::int32_t>(nibbles.size());
    return pass_with_cheaper_finder(
        nibbles, options,
        [n, stop_early = !options.every_position](auto finder, std::int32_t last_searched) {
            return parse_with(std::move(finder), n, stop_early, last_searched);
        },
        indexed);
}

std::vector<class_matches> matches_taken(std::span<const std::uint8_t> nibbles)
{
    const auto n = static_cast<std::int32_t>(nibbles.size());
    return with_finder(nibbles, n, finder_choice::cheaper, [n](auto finder) {
        std::vector<class_matches> taken(as_index(n));
        lightest_paths(
            n, [&](std::int32_t i, search_limits limits) { return taken[as_index(i)] = next_matches(finder, limits); });
        return taken;
    });
}

std::vector<token> parse_matches(std::span<const class_matches> matches)
{
    return trace_back(lightest_paths(static_cast<std::int32_t>(matches.size()),
                                     [matches](std::int32_t i, search_limits) -> const class_matches& {
                                         return matches[as_index(i)];
                                     })
                          .nodes);
}

}  // namespace encoder
