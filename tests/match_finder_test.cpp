#include "encoder/match_finder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "encoder/chain_finder.h"
#include "encoder/optimal_parse.h"
#include "encoder/rank_set.h"
#include "encoder/suffix_index.h"
#include "encoder/suffix_tree.h"
#include "encoder/tree_finder.h"

namespace {

// No class left out for the parse's sake.
constexpr encoder::search_limits unlimited{2 * encoder::ENCODE_LIMIT};

using nibbles_t = std::vector<std::uint8_t>;

// Runs, repeats near and far, and noise: every distance class gets matches.
nibbles_t mixed_nibbles(std::size_t size, std::uint32_t seed)
{
    std::mt19937 random(seed);
    nibbles_t nibbles;
    while (nibbles.size() < size) {
        const std::size_t piece = 1 + random() % 60;
        const auto kind = static_cast<std::uint32_t>(random() % 3);
        for (std::size_t i = 0; i < piece && nibbles.size() < size; ++i) {
            if (kind == 0 || nibbles.empty()) {
                nibbles.push_back(static_cast<std::uint8_t>(random() % 4));
            } else if (kind == 1) {
                nibbles.push_back(nibbles.back());
            } else {
                nibbles.push_back(nibbles[random() % nibbles.size()]);
            }
        }
    }
    return nibbles;
}

// Runs of up to `longest` of one nibble, each of one of the first
// `letters`, to at least `size` nibbles.
nibbles_t run_nibbles(std::size_t size, std::uint32_t longest, std::uint32_t letters, std::uint32_t seed)
{
    std::mt19937 random(seed);
    nibbles_t runs;
    while (runs.size() < size) {
        runs.insert(runs.end(), 1 + random() % longest, static_cast<std::uint8_t>(random() % letters));
    }
    return runs;
}

std::int32_t brute_common_prefix(const nibbles_t& s, std::size_t i, std::size_t j)
{
    std::int32_t length = 0;
    while (i < s.size() && j < s.size() && s[i++] == s[j++]) {
        ++length;
    }
    return length;
}

// A set of three levels of words, dense and sparse, against std::set.
TEST(RankSet, FindsTheNearestMembersLikeAnOrderedSet)
{
    constexpr std::int32_t size = 131072;
    encoder::rank_set set = encoder::make_rank_set(size);
    std::set<std::int32_t> expected;
    std::mt19937 random(3);
    for (int round = 0; round < 200000; ++round) {
        // Mostly near one spot, sometimes anywhere: runs of members and wide gaps.
        const auto value = static_cast<std::int32_t>(round % 2 == 0 ? random() % size : 70000 + random() % 300);
        if (random() % 3 == 0 && expected.contains(value)) {
            encoder::erase(set, value);
            expected.erase(value);
        } else if (!expected.contains(value)) {
            encoder::insert(set, value);
            expected.insert(value);
        }
        const auto above = expected.upper_bound(value);
        const auto below = expected.lower_bound(value);
        ASSERT_EQ(encoder::member_above(set, value), above == expected.end() ? -1 : *above) << value;
        ASSERT_EQ(encoder::member_below(set, value), below == expected.begin() ? -1 : *std::prev(below)) << value;
    }
}

TEST(RankSet, EmptyAndEdgeValues)
{
    encoder::rank_set set = encoder::make_rank_set(4096);
    EXPECT_EQ(encoder::member_above(set, 0), -1);
    EXPECT_EQ(encoder::member_below(set, 4095), -1);
    encoder::insert(set, 0);
    encoder::insert(set, 4095);
    EXPECT_EQ(encoder::member_above(set, 0), 4095);
    EXPECT_EQ(encoder::member_below(set, 4095), 0);
    EXPECT_EQ(encoder::member_above(set, 4095), -1);
    EXPECT_EQ(encoder::member_below(set, 0), -1);
}

// The largest input: suffixes in strictly increasing order, and shared
// prefixes as long as a direct comparison finds, across every level.
TEST(SuffixIndex, SortsSuffixesAndMeasuresSharedPrefixes)
{
    const nibbles_t s = mixed_nibbles(131072, 5);
    const encoder::suffix_index index = encoder::build_suffix_index(s);
    const auto as_index = [](std::int32_t i) { return static_cast<std::size_t>(i); };
    for (std::size_t r = 1; r < s.size(); ++r) {
        const std::size_t a = as_index(index.suffix_at[r - 1]);
        const std::size_t b = as_index(index.suffix_at[r]);
        ASSERT_TRUE(std::lexicographical_compare(s.begin() + static_cast<std::ptrdiff_t>(a), s.end(),
                                                 s.begin() + static_cast<std::ptrdiff_t>(b), s.end()))
            << r;
        ASSERT_EQ(index.rank_of[b], static_cast<std::int32_t>(r));
    }
    std::mt19937 random(6);
    for (int round = 0; round < 20000; ++round) {
        // Ranks near each other, and anywhere.
        const std::size_t a = random() % s.size();
        const std::size_t b = random() % 2 == 0 ? (a + 1 + random() % 40) % s.size() : random() % s.size();
        if (a == b) {
            continue;
        }
        ASSERT_EQ(encoder::common_prefix(index, static_cast<std::int32_t>(a), static_cast<std::int32_t>(b)),
                  brute_common_prefix(s, as_index(index.suffix_at[a]), as_index(index.suffix_at[b])));
    }
}

// At position i, for every distance class, the longest match among all
// the class's distances, found by trying each of them, where the parse
// needs it: where it is longer than those of all cheaper classes and long
// enough to beat a literal run. Elsewhere the finder reports none.
void expect_needed_matches(const nibbles_t& s, std::size_t i, const encoder::class_matches& found)
{
    std::int32_t reach = 0;  // the longest match of the cheaper classes
    for (unsigned d = 0; d < encoder::CODE_CLASSES; ++d) {
        std::int32_t longest = 0;
        const std::uint32_t first = codec::class_first(codec::match_distance_code, d);
        const std::uint32_t last = codec::class_last(codec::match_distance_code, d);
        for (std::size_t distance = first; distance <= std::min<std::size_t>(last, i); ++distance) {
            longest = std::max(longest, brute_common_prefix(s, i, i - distance));
        }
        const bool needed = longest > reach && longest >= encoder::shortest_useful_match(d);
        reach = std::max(reach, longest);
        ASSERT_EQ(found[d].length, needed ? longest : 0) << "position " << i << ", distance class " << d;
        if (needed) {
            const auto distance = static_cast<std::size_t>(found[d].distance);
            ASSERT_GE(distance, first);
            ASSERT_LE(distance, last);
            ASSERT_EQ(brute_common_prefix(s, i, i - distance), longest);
        }
    }
}

TEST(MatchFinder, FindsTheLongestMatchOfEveryNeededDistanceClass)
{
    const nibbles_t s = mixed_nibbles(6000, 9);
    encoder::match_finder finder = encoder::make_match_finder(s);
    for (std::size_t i = 0; i < s.size(); ++i) {
        expect_needed_matches(s, i, encoder::next_matches(finder, unlimited));
        if (HasFatalFailure()) {
            return;
        }
    }
}

// Runs, where few classes are searched, then mixed nibbles, where many
// are: the finder drops its windows for the rank recency and later fills
// them again, and finds the same matches all the way.
TEST(MatchFinder, FindsTheSameMatchesWithAndWithoutItsWindows)
{
    nibbles_t s;
    std::mt19937 random(21);
    while (s.size() < 8000) {
        s.insert(s.end(), 200 + random() % 900, static_cast<std::uint8_t>(random() % 16));
    }
    const nibbles_t mixed = mixed_nibbles(8000, 22);
    s.insert(s.end(), mixed.begin(), mixed.end());
    // Copies from the first and last distances of the classes, whose
    // windows the two ways bound differently.
    constexpr std::size_t edges[] = {8, 9, 72, 73, 584, 585, 4680, 4681};
    for (std::size_t at = 5000, k = 0; at + 40 < s.size(); at += 331, ++k) {
        std::copy_n(s.begin() + static_cast<std::ptrdiff_t>(at - edges[k % std::size(edges)]), 40,
                    s.begin() + static_cast<std::ptrdiff_t>(at));
    }
    encoder::match_finder finder = encoder::make_match_finder(s);
    bool with = false;
    bool without = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        with = with || finder.windowed;
        without = without || !finder.windowed;
        const encoder::class_matches found = encoder::next_matches(finder, unlimited);
        // Every position of the first stretch after each look at the windows.
        if (i % 4096 < 1536) {
            expect_needed_matches(s, i, found);
            if (HasFatalFailure()) {
                return;
            }
        }
    }
    EXPECT_TRUE(with && without) << "the input no longer makes the finder drop its windows and take them again";
}

// A finder that starts without its windows and fills them again once it
// searches often holds the same windows from then on as one that slid them
// at every position, and finds the same matches.
TEST(MatchFinder, FillsItsWindowsAsSlidingThemWouldHave)
{
    const nibbles_t s = mixed_nibbles(10000, 5);
    encoder::match_finder sliding = encoder::make_match_finder(s);
    encoder::match_finder filled = encoder::make_match_finder(s);
    filled.windowed = false;
    bool compared = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const encoder::class_matches a = encoder::next_matches(sliding, unlimited);
        const encoder::class_matches b = encoder::next_matches(filled, unlimited);
        for (unsigned d = 0; d < encoder::CODE_CLASSES; ++d) {
            ASSERT_EQ(a[d].length, b[d].length) << "position " << i << ", distance class " << d;
            ASSERT_EQ(a[d].distance, b[d].distance) << "position " << i << ", distance class " << d;
        }
        if (sliding.windowed && filled.windowed) {
            for (unsigned d = 1; d < encoder::CODE_CLASSES; ++d) {
                ASSERT_EQ(sliding.windows[d].low, filled.windows[d].low) << "position " << i << ", class " << d;
                ASSERT_EQ(sliding.windows[d].middle, filled.windows[d].middle) << "position " << i << ", class " << d;
            }
            compared = true;
        }
    }
    EXPECT_TRUE(compared) << "the finder no longer fills its windows again where it searches often";
}

// The largest input, with copies from as far back as the farthest class
// reaches: at sampled positions, the same as trying every distance.
TEST(MatchFinder, FindsTheFarthestClassesAtSampledPositions)
{
    nibbles_t s = mixed_nibbles(131072, 11);
    for (std::size_t start = 40000; start + 200 < s.size(); start += 3001) {
        const std::size_t distance = start % 3 == 0 ? 39000 + start % 1000 : 5000 + start % 900;
        std::copy_n(s.begin() + static_cast<std::ptrdiff_t>(start - distance), 150 + start % 50,
                    s.begin() + static_cast<std::ptrdiff_t>(start));
    }
    encoder::match_finder finder = encoder::make_match_finder(s);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const encoder::class_matches found = encoder::next_matches(finder, unlimited);
        if (i % 1499 == 0 || i % 3001 < 3) {
            expect_needed_matches(s, i, found);
            if (HasFatalFailure()) {
                return;
            }
        }
    }
}

// Nibbles that repeat little, as data that does not compress, with copies
// planted from the first and last distances of every class, short and
// long, overlapping ones too: the chain finder's own kind of input, where
// it measures a long match once and carries it on to the positions after.
nibbles_t sparse_nibbles(std::size_t size, std::uint32_t seed)
{
    std::mt19937 random(seed);
    nibbles_t s(size);
    for (std::uint8_t& nibble : s) {
        nibble = static_cast<std::uint8_t>(random() % 16);
    }
    constexpr std::size_t distances[] = {1,    3,    8,    9,    40,    72,    73,    584,   585,
                                         3000, 4680, 4681, 9000, 37448, 37449, 50000, 131000};
    std::size_t k = 0;
    for (std::size_t at = 100; at + 300 < size; at += 700 + random() % 600, ++k) {
        const std::size_t distance = distances[k % std::size(distances)];
        const std::size_t length = 2 + random() % (k % 4 == 0 ? 280 : 12);
        for (std::size_t j = 0; distance <= at && j < length; ++j) {
            s[at + j] = s[at + j - distance];
        }
    }
    return s;
}

encoder::tree_finder make_tree_finder(const nibbles_t& s)
{
    return encoder::make_tree_finder(
        encoder::build_suffix_tree(encoder::build_suffix_index(s), std::numeric_limits<std::int64_t>::max(),
                                   encoder::PAIR_DEPTH),
        s);
}

// At every position of `s`, the lengths under `limits` of `finder`, the
// chains' or the tree's, are the suffix index's finder's, and each distance
// it reports lies in its class and reaches the length.
template <class Finder>
void expect_the_index_matches(const nibbles_t& s, encoder::search_limits limits, Finder finder)
{
    encoder::match_finder indexed = encoder::make_match_finder(s);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const encoder::class_matches expected = encoder::next_matches(indexed, limits);
        const encoder::class_matches found = encoder::next_matches(finder, limits);
        for (unsigned d = 0; d < encoder::CODE_CLASSES; ++d) {
            ASSERT_EQ(found[d].length, expected[d].length)
                << "position " << i << " of " << s.size() << ", distance class " << d << ", slack " << limits.slack;
            if (found[d].length > 0) {
                const auto distance = static_cast<std::uint32_t>(found[d].distance);
                ASSERT_EQ(codec::class_of(codec::match_distance_code, distance), d) << "position " << i;
                ASSERT_EQ(brute_common_prefix(s, i, i - distance), found[d].length) << "position " << i;
            }
        }
        ASSERT_EQ(found.classes, expected.classes) << "position " << i;
    }
}

void expect_the_index_matches(const nibbles_t& s, encoder::search_limits limits)
{
    expect_the_index_matches(s, limits, encoder::make_chain_finder(s));
}

// At every position, the same lengths as the suffix index's finder, whose
// own tests try every distance; at the strings' ends too. On runs and
// repeats, where the chains do not suit, as well: they are exact on any
// string, only slower. In the long sparse string, most positions share
// five nibbles with none before: there the walk goes only as far as the
// classes that a match of four nibbles may serve at the slack.
TEST(ChainFinder, FindsTheMatchesOfTheSuffixIndex)
{
    const nibbles_t runs = run_nibbles(6000, 300, 3, 41);
    const nibbles_t sparse = sparse_nibbles(131072, 31);
    for (const std::int32_t slack : {0, 3}) {
        expect_the_index_matches(sparse, {slack});
        if (HasFatalFailure()) {
            return;
        }
    }
    for (const nibbles_t& s : {sparse, sparse_nibbles(5000, 32), mixed_nibbles(20000, 9), runs}) {
        expect_the_index_matches(s, unlimited);
        if (HasFatalFailure()) {
            return;
        }
    }
}

// Short strings that repeat only a few nibbles, at the first and last
// distances of the nearer classes, where nothing else repeats: the chains
// of 2 and 3 nibbles must find them at their classes' edges, at every
// slack, where the slack's needs leave them the only match a class may
// have. Every position against the suffix index's finder.
TEST(ChainFinder, FindsShortMatchesAtTheEdgesOfTheClasses)
{
    for (const std::size_t distance : {8U, 9U, 72U, 73U, 584U, 585U}) {
        for (const std::size_t length : {1U, 2U, 3U, 5U}) {
            for (std::uint32_t seed = 0; seed < 3; ++seed) {
                nibbles_t s = sparse_nibbles(distance + 40, seed * 100 + static_cast<std::uint32_t>(distance + length));
                std::copy_n(s.begin() + 20, length, s.begin() + static_cast<std::ptrdiff_t>(20 + distance));
                for (const std::int32_t slack : {0, 1, 2, 3, 6, 2 * static_cast<std::int32_t>(encoder::ENCODE_LIMIT)}) {
                    SCOPED_TRACE(testing::Message() << "distance " << distance << ", length " << length);
                    expect_the_index_matches(s, {slack});
                    if (HasFatalFailure()) {
                        return;
                    }
                }
            }
        }
    }
}

// The parse, with what it tells the finder at each position, takes the
// same tokens from every finder, back-references at distances of the
// same classes; so their streams are of the same nibbles and tokens.
void expect_the_tokens_of_the_suffix_index(encoder::finder_choice finder)
{
    std::vector<nibbles_t> inputs{sparse_nibbles(131072, 33), sparse_nibbles(9000, 34), mixed_nibbles(30000, 35)};
    for (std::size_t size = 0; size < 60; ++size) {
        inputs.push_back(size % 2 == 0 ? sparse_nibbles(size, static_cast<std::uint32_t>(size))
                                       : mixed_nibbles(size, static_cast<std::uint32_t>(size)));
    }
    for (const nibbles_t& s : inputs) {
        const std::vector<encoder::token> expected = encoder::optimal_parse(s, encoder::finder_choice::suffix_index);
        const std::vector<encoder::token> found = encoder::optimal_parse(s, finder);
        ASSERT_EQ(found.size(), expected.size()) << s.size() << " nibbles";
        for (std::size_t t = 0; t < found.size(); ++t) {
            ASSERT_EQ(found[t].start, expected[t].start) << "token " << t << " of " << s.size() << " nibbles";
            ASSERT_EQ(found[t].length, expected[t].length) << "token " << t << " of " << s.size() << " nibbles";
            ASSERT_EQ(found[t].distance == 0, expected[t].distance == 0) << "token " << t;
            if (found[t].distance > 0) {
                ASSERT_EQ(codec::class_of(codec::match_distance_code, static_cast<std::uint32_t>(found[t].distance)),
                          codec::class_of(codec::match_distance_code, static_cast<std::uint32_t>(expected[t].distance)))
                    << "token " << t << " of " << s.size() << " nibbles";
            }
        }
    }
}

TEST(ChainFinder, GivesTheParseTheSameTokensAsTheSuffixIndex)
{
    expect_the_tokens_of_the_suffix_index(encoder::finder_choice::chains);
}

TEST(ChainFinder, SuitsStringsThatRepeatLittle)
{
    EXPECT_TRUE(encoder::suits_chains(sparse_nibbles(131072, 36)));
    EXPECT_TRUE(encoder::suits_chains(nibbles_t{}));
    EXPECT_FALSE(encoder::suits_chains(mixed_nibbles(131072, 37)));
    EXPECT_FALSE(encoder::suits_chains(nibbles_t(5000, 7)));
}

// Every suffix's walk up the tree meets the lowest node it shares with any
// other at the depth of their common prefix, and no node is shallower than
// the one above it; the steps of the walks add up to the tree's count, in
// which each position of a run of one nibble after its first meets one
// node of the run's own, those no deeper than the run's nibbles left.
TEST(SuffixTree, HoldsTheCommonPrefixOfEveryPair)
{
    const nibbles_t runs = run_nibbles(400, 40, 2, 45);
    for (const nibbles_t& s : {mixed_nibbles(500, 46), sparse_nibbles(300, 47), runs, nibbles_t(70, 3), nibbles_t{5}}) {
        const encoder::suffix_tree tree = encoder::build_suffix_tree(encoder::build_suffix_index(s));
        const auto node = [&](std::int32_t v) { return tree.nodes[static_cast<std::size_t>(v)]; };
        const auto path = [&](std::size_t i) {
            std::vector<std::int32_t> nodes;
            for (std::int32_t v = tree.parent_at[i]; v != encoder::SUFFIX_TREE_ROOT; v = node(v).parent) {
                nodes.push_back(v);
            }
            return nodes;
        };
        std::int64_t steps = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const std::vector<std::int32_t> up = path(i);
            std::int32_t left = 0;  // of the run, where i is in one past its first
            while (i > 0 && s[i] == s[i - 1] && i + static_cast<std::size_t>(left) < s.size() &&
                   s[i + static_cast<std::size_t>(left)] == s[i]) {
                ++left;
            }
            steps += left > 0 ? 1 : 0;
            for (const std::int32_t v : up) {
                steps += node(v).depth > left ? 1 : 0;
            }
            for (std::size_t k = 0; k < up.size(); ++k) {
                const std::int32_t above = k + 1 < up.size() ? node(up[k + 1]).depth : 0;
                ASSERT_GT(node(up[k]).depth, above) << "suffix " << i;
            }
            for (std::size_t j = 0; j < i; ++j) {
                const std::vector<std::int32_t> other = path(j);
                const auto shared = std::find_first_of(up.begin(), up.end(), other.begin(), other.end());
                const std::int32_t depth = shared == up.end() ? 0 : node(*shared).depth;
                ASSERT_EQ(depth, brute_common_prefix(s, i, j)) << "suffixes " << j << " and " << i;
            }
        }
        EXPECT_EQ(tree.path_nodes, steps);
    }
}

// Cut at a depth, each suffix's walk meets the nodes deeper than that which
// it met before, and no others; the count of steps stays the whole tree's.
TEST(SuffixTree, CutsTheShallowNodesOffTheWalks)
{
    const nibbles_t runs = run_nibbles(400, 40, 2, 45);
    for (const nibbles_t& s : {mixed_nibbles(500, 46), runs, nibbles_t(70, 3)}) {
        const encoder::suffix_index index = encoder::build_suffix_index(s);
        const encoder::suffix_tree whole = encoder::build_suffix_tree(index);
        for (const std::int32_t cut_depth : {1, 2, 5}) {
            const encoder::suffix_tree cut =
                encoder::build_suffix_tree(index, std::numeric_limits<std::int64_t>::max(), cut_depth);
            const auto path = [](const encoder::suffix_tree& tree, std::size_t i, std::int32_t deeper_than) {
                std::vector<std::int32_t> nodes;
                for (std::int32_t v = tree.parent_at[i]; v != encoder::SUFFIX_TREE_ROOT;
                     v = tree.nodes[static_cast<std::size_t>(v)].parent) {
                    if (tree.nodes[static_cast<std::size_t>(v)].depth > deeper_than) {
                        nodes.push_back(v);
                    }
                }
                return nodes;
            };
            for (std::size_t i = 0; i < s.size(); ++i) {
                ASSERT_EQ(path(cut, i, 0), path(whole, i, cut_depth)) << "suffix " << i << ", cut at " << cut_depth;
            }
            EXPECT_EQ(cut.path_nodes, whole.path_nodes);
        }
    }
}

// At every position and slack, the same lengths as the suffix index's
// finder, at the nearest distance of each class; on runs too, where the
// walks are long.
TEST(TreeFinder, FindsTheMatchesOfTheSuffixIndex)
{
    const nibbles_t runs = run_nibbles(6000, 300, 3, 48);
    for (const nibbles_t& s : {mixed_nibbles(131072, 49), sparse_nibbles(20000, 50), runs}) {
        for (const std::int32_t slack : {0, 1, 2, 3, 6, 2 * static_cast<std::int32_t>(encoder::ENCODE_LIMIT)}) {
            expect_the_index_matches(s, {slack}, make_tree_finder(s));
            if (HasFatalFailure()) {
                return;
            }
        }
    }
}

TEST(TreeFinder, GivesTheParseTheSameTokensAsTheSuffixIndex)
{
    expect_the_tokens_of_the_suffix_index(encoder::finder_choice::suffix_tree);
}

TEST(TreeFinder, SuitsStringsWithoutLongRuns)
{
    const auto suits = [](const nibbles_t& s) {
        return encoder::suits_suffix_tree(encoder::build_suffix_tree(encoder::build_suffix_index(s)),
                                          static_cast<std::int32_t>(s.size()));
    };
    // Words of a few nibbles from a small vocabulary, each followed by a
    // nibble of noise or none: short matches everywhere, no long runs.
    std::mt19937 random(51);
    std::vector<nibbles_t> vocabulary(200);
    for (nibbles_t& word : vocabulary) {
        word.resize(4 + random() % 5);
        std::generate(word.begin(), word.end(), [&] { return static_cast<std::uint8_t>(random() % 16); });
    }
    nibbles_t words;
    while (words.size() < 131072) {
        const nibbles_t& word = vocabulary[random() % vocabulary.size()];
        words.insert(words.end(), word.begin(), word.end());
        if (random() % 2 == 0) {
            words.push_back(static_cast<std::uint8_t>(random() % 16));
        }
    }
    EXPECT_TRUE(suits(words));
    EXPECT_TRUE(suits(sparse_nibbles(131072, 52)));
    EXPECT_TRUE(suits(nibbles_t{}));
    // Runs of one nibble cost a walk each, however long: only those of a
    // few nibbles in turn make the walks long.
    EXPECT_TRUE(suits(mixed_nibbles(131072, 51)));
    EXPECT_TRUE(suits(nibbles_t(5000, 7)));
    const auto pairs = [](std::size_t count, std::uint8_t last) {
        nibbles_t s;
        for (std::size_t k = 0; k < count; ++k) {
            s.insert(s.end(), {0, 1});
        }
        s.push_back(last);
        return s;
    };
    EXPECT_FALSE(suits(pairs(2500, 7)));
    // Given up on as soon as it is known not to suit: runs of two nibbles
    // from the one that sorts first, each ended by another, so that their
    // nodes are the first to close.
    nibbles_t runs;
    for (std::uint8_t k = 0; k < 20; ++k) {
        const nibbles_t run = pairs(125, static_cast<std::uint8_t>(2 + k % 7));
        runs.insert(runs.end(), run.begin(), run.end());
    }
    const encoder::suffix_index index = encoder::build_suffix_index(runs);
    const std::int64_t most = encoder::most_tree_steps(static_cast<std::int32_t>(runs.size()));
    const encoder::suffix_tree partial = encoder::build_suffix_tree(index, most);
    EXPECT_GT(partial.path_nodes, most);
    EXPECT_LT(partial.path_nodes, encoder::build_suffix_tree(index).path_nodes);
}

}  // namespace
