// The two suffix sorts and the suffix index built on them, against a plain
// doubling sort by pairs of ranks, on strings whose suffixes share long
// prefixes (runs, periods, a Fibonacci word) and on random ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "encoder/prefix_doubling.h"
#include "encoder/suffix_index.h"
#include "encoder/suffix_sort.h"
#include "tests/case_name.h"

namespace {

using nibbles_t = std::vector<std::uint8_t>;
using positions = std::vector<std::int32_t>;

std::size_t at(std::int32_t i)
{
    return static_cast<std::size_t>(i);
}

// Sorts by the ranks of the first k nibbles and of the k after them, for
// k = 1, 2, 4...; a suffix that ends within them has no second rank, -1.
positions reference_suffix_array(const nibbles_t& s)
{
    const auto n = static_cast<std::int32_t>(s.size());
    positions sorted(at(n));
    std::iota(sorted.begin(), sorted.end(), 0);
    positions rank(s.begin(), s.end());
    positions next(at(n));
    for (std::int32_t k = 1; n > 0; k *= 2) {
        const auto key = [&](std::int32_t i) { return std::pair(rank[at(i)], i + k < n ? rank[at(i + k)] : -1); };
        std::sort(sorted.begin(), sorted.end(), [&](std::int32_t a, std::int32_t b) { return key(a) < key(b); });
        next[at(sorted[0])] = 0;
        for (std::size_t r = 1; r < at(n); ++r) {
            next[at(sorted[r])] = next[at(sorted[r - 1])] + (key(sorted[r - 1]) < key(sorted[r]) ? 1 : 0);
        }
        rank.swap(next);
        if (rank[at(sorted.back())] == n - 1) {
            break;
        }
    }
    return sorted;
}

std::int32_t shared_prefix(const nibbles_t& s, std::int32_t a, std::int32_t b)
{
    const auto [end_a, end_b] = std::mismatch(s.begin() + a, s.end(), s.begin() + b, s.end());
    return static_cast<std::int32_t>(end_a - (s.begin() + a));
}

nibbles_t periodic(std::size_t size, std::size_t period)
{
    nibbles_t s(size);
    for (std::size_t i = 0; i < size; ++i) {
        s[i] = static_cast<std::uint8_t>((i % period) * 5 % 16);
    }
    return s;
}

// The limit of a -> ab, b -> a, as letters 3 and 9.
nibbles_t fibonacci_word(std::size_t size)
{
    nibbles_t word = {3};
    nibbles_t before = {9};
    while (word.size() < size) {
        nibbles_t longer = word;
        longer.insert(longer.end(), before.begin(), before.end());
        before = std::move(word);
        word = std::move(longer);
    }
    word.resize(size);
    return word;
}

nibbles_t random_nibbles(std::size_t size, std::uint32_t letters, std::uint32_t seed)
{
    std::mt19937 random(seed);
    nibbles_t s(size);
    for (std::uint8_t& c : s) {
        c = static_cast<std::uint8_t>(random() % letters);
    }
    return s;
}

// Runs of one letter, one to a few thousand long, as in a picture's flat areas.
nibbles_t runs(std::size_t size, std::uint32_t seed)
{
    std::mt19937 random(seed);
    nibbles_t s;
    while (s.size() < size) {
        s.insert(s.end(), std::min<std::size_t>(size - s.size(), 1 + random() % 3000),
                 static_cast<std::uint8_t>(random() % 16));
    }
    return s;
}

// Random nibbles, then the same again with a few changed, then zeros.
nibbles_t copies_and_zeros(std::size_t size)
{
    nibbles_t s = random_nibbles(size / 3, 16, 9);
    nibbles_t copy = s;
    for (std::size_t i = 0; i < copy.size(); i += 997) {
        copy[i] ^= 1;
    }
    s.insert(s.end(), copy.begin(), copy.end());
    s.resize(size, 0);
    return s;
}

struct sort_case {
    std::string name;
    std::function<nibbles_t()> make;
    bool lcp_by_comparison;  // whether comparing every neighbour is quick
};

void PrintTo(const sort_case& c, std::ostream* out)
{
    *out << c.name;
}

class SuffixSorts : public testing::TestWithParam<sort_case> {};

TEST_P(SuffixSorts, AgreeWithTheReferenceSort)
{
    const nibbles_t s = GetParam().make();
    const auto n = static_cast<std::int32_t>(s.size());
    const positions expected = reference_suffix_array(s);

    positions induced(at(n) + 1);
    encoder::induced_sort_suffixes(s, 16, induced);
    EXPECT_EQ(induced[0], n) << "induced sort";
    EXPECT_EQ(positions(induced.begin() + 1, induced.end()), expected) << "induced sort";

    positions doubled(at(n));
    positions ranks(at(n));
    ASSERT_TRUE(encoder::sort_by_prefix_doubling(s, std::numeric_limits<std::int64_t>::max(), false, doubled, ranks));
    EXPECT_EQ(doubled, expected) << "prefix doubling";
    for (std::int32_t r = 0; r < n; ++r) {
        ASSERT_EQ(ranks[at(doubled[at(r)])], r) << "prefix doubling's rank of " << doubled[at(r)];
    }

    const encoder::suffix_index index = encoder::build_suffix_index(s);
    EXPECT_EQ(index.suffix_at, expected) << "suffix index";
    for (std::int32_t r = 0; r < n; ++r) {
        ASSERT_EQ(index.rank_of[at(expected[at(r)])], r) << "rank of " << expected[at(r)];
    }
    if (!GetParam().lcp_by_comparison) {
        return;
    }
    for (std::int32_t r = 0; r < n; ++r) {
        ASSERT_EQ(index.lcp[at(r)], r == 0 ? 0 : shared_prefix(s, expected[at(r - 1)], expected[at(r)])) << r;
    }
    std::mt19937 random(4);
    for (int round = 0; round < 2000 && n > 1; ++round) {
        // Ranks near each other, and anywhere.
        const std::size_t a = random() % at(n);
        const std::size_t b = (a + 1 + random() % (round % 2 == 0 ? 40 : at(n) - 1)) % at(n);
        if (a == b) {
            continue;
        }
        ASSERT_EQ(encoder::common_prefix(index, static_cast<std::int32_t>(a), static_cast<std::int32_t>(b)),
                  shared_prefix(s, expected[a], expected[b]))
            << "ranks " << a << " and " << b;
    }
}

constexpr std::size_t LARGEST = 131072;
constexpr std::size_t COMPARED = 6000;

INSTANTIATE_TEST_SUITE_P(
    Strings, SuffixSorts,
    testing::Values(sort_case{"empty", [] { return nibbles_t{}; }, true},
                    sort_case{"one_nibble", [] { return nibbles_t{5}; }, true},
                    sort_case{"zero_zero",
                              [] {
                                  return nibbles_t{0, 0};
                              },
                              true},
                    sort_case{"falling_pair",
                              [] {
                                  return nibbles_t{15, 0};
                              },
                              true},
                    sort_case{"rising_pair",
                              [] {
                                  return nibbles_t{0, 15};
                              },
                              true},
                    sort_case{"all_zero", [] { return nibbles_t(LARGEST, 0); }, false},
                    sort_case{"all_fifteen_short", [] { return nibbles_t(COMPARED, 15); }, true},
                    sort_case{"period_2", [] { return periodic(LARGEST, 2); }, false},
                    sort_case{"period_2_short", [] { return periodic(COMPARED, 2); }, true},
                    sort_case{"period_7", [] { return periodic(LARGEST, 7); }, false},
                    sort_case{"period_7_short", [] { return periodic(COMPARED + 3, 7); }, true},
                    sort_case{"rising", [] { return periodic(160, 16); }, true},
                    sort_case{"fibonacci", [] { return fibonacci_word(LARGEST); }, false},
                    sort_case{"fibonacci_short", [] { return fibonacci_word(COMPARED); }, true},
                    sort_case{"random", [] { return random_nibbles(LARGEST, 16, 1); }, true},
                    sort_case{"random_two_letters", [] { return random_nibbles(LARGEST, 2, 2); }, true},
                    sort_case{"runs", [] { return runs(LARGEST, 3); }, false},
                    sort_case{"runs_short", [] { return runs(COMPARED, 3); }, true},
                    sort_case{"copies_and_zeros", [] { return copies_and_zeros(LARGEST); }, false},
                    sort_case{"copies_and_zeros_short", [] { return copies_and_zeros(COMPARED); }, true}),
    testing_support::case_name<sort_case>);

// Induced sorting where its steps have corners: all letters alike, rising
// and falling strings, periods whose equal LMS substrings make a reduced
// string that is sorted again; prefix doubling where the first key runs
// past the end; and random short strings over two and sixteen letters.
TEST(SuffixSortCorners, ShortStringsSortAsInTheReference)
{
    std::vector<nibbles_t> inputs = {nibbles_t(300, 7), {0, 0, 0, 1}, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
    nibbles_t falling;
    nibbles_t period;
    nibbles_t nested;
    for (int i = 0; i < 160; ++i) {
        falling.push_back(static_cast<std::uint8_t>(15 - i % 16));
        period.push_back(static_cast<std::uint8_t>(i % 3 == 0 ? 1 : 0));
        nested.push_back(static_cast<std::uint8_t>((i % 7 == 0 ? 2 : 0) + (i % 5 == 0 ? 1 : 0)));
    }
    inputs.insert(inputs.end(), {falling, period, nested});
    std::mt19937 random(12);
    for (int round = 0; round < 300; ++round) {
        inputs.push_back(
            random_nibbles(1 + random() % 300, round % 2 == 0 ? 2 : 16, static_cast<std::uint32_t>(random())));
    }
    for (const nibbles_t& s : inputs) {
        const positions expected = reference_suffix_array(s);
        positions induced(s.size() + 1);
        encoder::induced_sort_suffixes(s, 16, induced);
        ASSERT_EQ(positions(induced.begin() + 1, induced.end()), expected)
            << "induced sort, input of " << s.size() << " nibbles";
        positions sorted(s.size());
        positions ranks(s.size());
        ASSERT_TRUE(
            encoder::sort_by_prefix_doubling(s, std::numeric_limits<std::int64_t>::max(), false, sorted, ranks));
        ASSERT_EQ(sorted, expected) << "prefix doubling, input of " << s.size() << " nibbles";
    }
}

// A string that is one long repetition takes many rounds: the sort gives
// up once they have sorted more suffixes than its budget, or, if asked to,
// as soon as the repetition shows: at once where most suffixes share their
// first nibbles, or after a round that sorts few of its suffixes, as in a
// long run after a random start. A random string it sorts either way.
TEST(SuffixSortCorners, PrefixDoublingGivesUpOnRepetitions)
{
    const auto sorts = [](const nibbles_t& s, std::int64_t budget, bool give_up_on_repeats) {
        positions sorted(s.size());
        positions ranks(s.size());
        const bool done = encoder::sort_by_prefix_doubling(s, budget, give_up_on_repeats, sorted, ranks);
        EXPECT_TRUE(!done || sorted == reference_suffix_array(s)) << s.size() << " nibbles";
        return done;
    };
    const nibbles_t period = periodic(4096, 3);
    EXPECT_FALSE(sorts(period, 3 * 4096, false));
    EXPECT_TRUE(sorts(period, 20 * 4096, false));
    EXPECT_FALSE(sorts(period, 20 * 4096, true));
    nibbles_t random_then_run = random_nibbles(4096, 16, 7);
    random_then_run.resize(8192, 6);
    EXPECT_TRUE(sorts(random_then_run, 20 * 8192, false));
    EXPECT_FALSE(sorts(random_then_run, 20 * 8192, true));
    EXPECT_TRUE(sorts(random_nibbles(8192, 16, 8), 20 * 8192, true));
}

}  // namespace
