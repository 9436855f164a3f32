#include "encoder/encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>

#include "encoder/count_writer.h"
#include "encoder/end_copy.h"
#include "encoder/nibble_string.h"
#include "encoder/optimal_parse.h"
#include "encoder/stream_writer.h"
#include "tests/case_name.h"
#include "tests/codec_run.h"
#include "tests/exhaustive_parse.h"
#include "tests/reference/reference_decoder.h"
#include "tests/slow_run.h"

namespace {

using testing_support::bytes;

struct code_case {
    const char* name;
    codec::count_code code;
    std::uint32_t value;
    std::uint8_t tag;
    const char* nibbles;  // in hex, one digit a nibble
};

void PrintTo(const code_case& c, std::ostream* os)
{
    *os << c.name;
}

std::string hex_digits(const bytes& nibbles)
{
    std::string digits;
    for (const std::uint8_t n : nibbles) {
        digits += "0123456789ABCDEF"[n];
    }
    return digits;
}

class AppendsCount : public ::testing::TestWithParam<code_case> {};

TEST_P(AppendsCount, AsTheDecoderReadsIt)
{
    bytes nibbles;
    encoder::append_count(nibbles, GetParam().code, GetParam().value, GetParam().tag);
    EXPECT_EQ(hex_digits(nibbles), GetParam().nibbles);
}

// The first and last number of the first classes of each code.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    ClassEdges, AppendsCount,
    ::testing::Values(code_case{"literal_1", codec::literal_count_code, 1, 0, "2"},
                      code_case{"literal_3", codec::literal_count_code, 3, 0, "6"},
                      code_case{"literal_4", codec::literal_count_code, 4, 0, "10"},
                      code_case{"literal_35", codec::literal_count_code, 35, 0, "7E"},
                      code_case{"literal_36", codec::literal_count_code, 36, 0, "110"},
                      code_case{"literal_291", codec::literal_count_code, 291, 0, "7FE"},
                      code_case{"literal_292", codec::literal_count_code, 292, 0, "1110"},
                      code_case{"length_1", codec::match_length_code, 1, 8, "8"},
                      code_case{"length_4", codec::match_length_code, 4, 8, "E"},
                      code_case{"length_5", codec::match_length_code, 5, 8, "90"},
                      code_case{"length_36", codec::match_length_code, 36, 8, "FE"},
                      code_case{"length_131072", codec::match_length_code, 131072, 8, "F77776"},
                      code_case{"distance_1", codec::match_distance_code, 1, 0, "0"},
                      code_case{"distance_8", codec::match_distance_code, 8, 0, "E"},
                      code_case{"distance_9", codec::match_distance_code, 9, 0, "10"},
                      code_case{"distance_72", codec::match_distance_code, 72, 0, "FE"},
                      code_case{"distance_73", codec::match_distance_code, 73, 0, "110"},
                      code_case{"distance_584", codec::match_distance_code, 584, 0, "FFE"},
                      code_case{"distance_585", codec::match_distance_code, 585, 0, "1110"}),
    testing_support::case_name<code_case>);
// clang-format on

// A pass that stops once the rest of the input can change nothing keeps
// the stream of the pass through every position, token for token.
void expect_same_tokens(const std::vector<encoder::token>& parse, const std::vector<encoder::token>& every_position,
                        const std::string& what)
{
    ASSERT_EQ(parse.size(), every_position.size()) << what;
    for (std::size_t t = 0; t < parse.size(); ++t) {
        ASSERT_TRUE(parse[t].start == every_position[t].start && parse[t].length == every_position[t].length &&
                    parse[t].distance == every_position[t].distance)
            << what << ": token " << t << " of " << parse.size();
    }
}

// The encoder's stream for `nibbles` against the exhaustive search: it
// decodes back to them, stops at its own end marker, and has the fewest
// nibbles and then the fewest tokens.
void expect_smallest_stream(const bytes& nibbles)
{
    SCOPED_TRACE("input " + hex_digits(nibbles));
    const bytes stream = encoder::encode_nibbles(nibbles);
    // A literal run after the stream shows whether decoding stops at its end.
    bytes followed = stream;
    followed.insert(followed.end(), {2, 5});
    const reference::result decoded = reference::decode(encoder::to_bytes(followed));
    ASSERT_EQ(decoded.status, reference::status::ok);
    EXPECT_EQ(hex_digits(decoded.nibbles), hex_digits(nibbles));

    const reference::stream_size smallest = reference::smallest_stream(nibbles);
    const auto tokens = static_cast<std::int64_t>(encoder::optimal_parse(nibbles).size()) + 1;
    EXPECT_EQ((reference::stream_size{static_cast<std::int64_t>(stream.size()), tokens}), smallest);
    // Each finder on its own, whichever the encoder takes for these nibbles.
    for (const encoder::finder_choice finder :
         {encoder::finder_choice::suffix_index, encoder::finder_choice::suffix_tree, encoder::finder_choice::chains}) {
        const std::vector<encoder::token> parse = encoder::optimal_parse(nibbles, finder);
        EXPECT_EQ((reference::stream_size{static_cast<std::int64_t>(encoder::write_stream(parse, nibbles).size()),
                                          static_cast<std::int64_t>(parse.size()) + 1}),
                  smallest)
            << "finder " << static_cast<int>(finder);
        expect_same_tokens(parse, encoder::optimal_parse(nibbles, {finder, true}),
                           "finder " + std::to_string(static_cast<int>(finder)));
    }
}

// Random nibble strings built from pieces: fresh nibbles from a small or a
// full alphabet, runs of one nibble, and copies of what came before, from
// near or far and overlapping or not.
bytes random_nibbles(std::mt19937& random, std::size_t size)
{
    const auto draw = [&](std::uint32_t below) {
        return std::uniform_int_distribution<std::uint32_t>(0, below - 1)(random);
    };
    const std::uint32_t alphabet = std::array<std::uint32_t, 4>{1, 2, 3, 16}[draw(4)];
    bytes nibbles;
    while (nibbles.size() < size) {
        const std::size_t piece = std::min<std::size_t>(1 + draw(12), size - nibbles.size());
        switch (draw(3)) {
        case 0:
            for (std::size_t i = 0; i < piece; ++i) {
                nibbles.push_back(static_cast<std::uint8_t>(draw(alphabet)));
            }
            break;
        case 1:
            nibbles.insert(nibbles.end(), piece, static_cast<std::uint8_t>(draw(alphabet)));
            break;
        default:
            if (nibbles.empty()) {
                break;
            }
            const std::size_t distance = 1 + draw(static_cast<std::uint32_t>(nibbles.size()));
            for (std::size_t i = 0; i < piece; ++i) {
                nibbles.push_back(nibbles[nibbles.size() - distance]);
            }
        }
    }
    return nibbles;
}

TEST(Encoder, MakesTheSmallestStreamForRandomShortInputs)
{
    std::mt19937 random(20261222);
    for (int round = 0; round < testing_support::rounds_of(4000, 4); ++round) {
        expect_smallest_stream(random_nibbles(random, static_cast<std::size_t>(round % 48)));
        if (HasFailure()) {
            return;
        }
    }
}

// Inputs that end in a copy of what came before, near or far, short or
// long, after random pieces: where the pass may stop before the end. It
// keeps the stream of the pass through every position, with each finder.
TEST(Encoder, StopsEarlyWithTheSameStream)
{
    std::mt19937 random(20260104);
    for (int round = 0; round < testing_support::rounds_of(300, 10); ++round) {
        bytes nibbles = random_nibbles(random, 20 + random() % 3000);
        const std::size_t distance = 1 + random() % nibbles.size();
        const std::size_t copied = 1 + random() % (round % 3 == 0 ? 40 : 5000);
        for (std::size_t k = 0; k < copied; ++k) {
            nibbles.push_back(nibbles[nibbles.size() - distance]);
        }
        for (const encoder::finder_choice finder :
             {encoder::finder_choice::suffix_index, encoder::finder_choice::suffix_tree,
              encoder::finder_choice::chains}) {
            expect_same_tokens(
                encoder::optimal_parse(nibbles, finder), encoder::optimal_parse(nibbles, {finder, true}),
                "round " + std::to_string(round) + ", finder " + std::to_string(static_cast<int>(finder)));
            if (HasFailure()) {
                return;
            }
        }
    }
}

// Random nibbles of the given alphabet.
bytes noise(std::mt19937& random, std::size_t size, std::uint32_t alphabet = 16)
{
    bytes nibbles(size);
    for (std::uint8_t& nibble : nibbles) {
        nibble = static_cast<std::uint8_t>(random() % alphabet);
    }
    return nibbles;
}

// `nibbles` followed by `length` nibbles copied from `distance` back.
bytes with_copy(bytes nibbles, std::size_t distance, std::size_t length)
{
    for (std::size_t k = 0; k < length; ++k) {
        nibbles.push_back(nibbles[nibbles.size() - distance]);
    }
    return nibbles;
}

// The longest copy that ends a string: a block repeated, a copy whose
// source runs into it, a fill of one nibble, a copy whose first nibble
// was already there, and none.
TEST(EndCopy, FindsTheLongestCopyThatEndsTheString)
{
    std::mt19937 random(5);
    const bytes block = noise(random, 2048);
    const bytes head = noise(random, 3001);
    bytes repeated;
    for (int k = 0; k < 10; ++k) {
        repeated.insert(repeated.end(), block.begin(), block.end());
    }
    bytes filled = head;
    filled.resize(head.size() + 5000, 7);
    bytes late = with_copy(head, 1000, 4000);  // its source, 1000 back, is in part the copy
    bytes early = with_copy(head, 2999, 2000);
    early[head.size() - 1] = early[head.size() - 1 - 2999];  // the copy starts a nibble before the noise ends
    early[head.size() - 2] = static_cast<std::uint8_t>((early[head.size() - 2 - 2999] + 1) % 16);  // and no sooner
    const struct {
        const char* name;
        bytes nibbles;
        encoder::end_copy expected;
    } cases[] = {
        {"block_10_times", repeated, {2048, 2048}},
        {"period_1000", late, {3001, 1000}},
        {"fill", filled, {3002, 1}},
        {"a_nibble_early", early, {3000, 2999}},
        {"noise", noise(random, 6000), {6000, 0}},
        {"short", bytes{1, 2, 3}, {3, 0}},
    };
    for (const auto& c : cases) {
        const encoder::end_copy found = encoder::find_end_copy(c.nibbles);
        EXPECT_EQ(found.start, c.expected.start) << c.name;
        if (c.expected.start < static_cast<std::int32_t>(c.nibbles.size())) {
            EXPECT_EQ(found.distance, c.expected.distance) << c.name;
        }
    }
}

// The prefix is taken where every match that reaches its end goes on to
// the string's end; not where its last nibbles also occur at a distance
// that the rest does not follow, nor for a short copy.
TEST(EndCopy, TakesAPrefixOnlyWhereEveryMatchAtItsEndGoesOn)
{
    std::mt19937 random(6);
    const bytes head = noise(random, 5000);
    const bytes copied = with_copy(head, 5000, 4000);
    const encoder::end_copy copy = encoder::find_end_copy(copied);
    ASSERT_EQ(copy.start, 5000);
    const encoder::searched_prefix prefix = encoder::prefix_before_copy(copied, copy);
    ASSERT_GT(prefix.end, copy.start);
    EXPECT_LT(prefix.last_searched, prefix.end);
    EXPECT_LT(prefix.end, static_cast<std::int32_t>(copied.size()));

    // What the copy holds up to the prefix's end, again at 3000, followed
    // by other nibbles: a match from the copy's start reaches the prefix's
    // end at a distance of 2000 too, and goes no further. The whole input
    // is indexed, and the stream is right.
    bytes misleading = head;
    const auto copied_before_end = static_cast<std::ptrdiff_t>(prefix.end - copy.start);
    std::copy(head.begin(), head.begin() + copied_before_end, misleading.begin() + 3000);
    misleading = with_copy(misleading, 5000, 4000);
    EXPECT_EQ(encoder::prefix_before_copy(misleading, encoder::find_end_copy(misleading)).end, 0);
    for (const encoder::finder_choice finder :
         {encoder::finder_choice::suffix_index, encoder::finder_choice::suffix_tree, encoder::finder_choice::chains}) {
        std::int32_t indexed = 0;
        const bytes stream = encoder::write_stream(encoder::optimal_parse(misleading, {finder}, indexed), misleading);
        EXPECT_EQ(indexed, static_cast<std::int32_t>(misleading.size()));
        EXPECT_EQ(reference::decode(encoder::to_bytes(stream)).nibbles, misleading) << static_cast<int>(finder);
    }
    EXPECT_EQ(encoder::prefix_before_copy(with_copy(head, 5000, 1000), {5000, 5000}).end, 0);
}

// Inputs that end in a long copy, of each kind the prefix must serve: its
// start near or far, its source before it or overlapping it, after noise,
// after runs and repeats. With each finder the stream from the prefix's
// finder has the least nibbles and tokens, those of the pass over every
// position with the finder of the whole input; the chains and the tree
// give the same tokens, the suffix index the same but for the distance
// within a class where two reach as far. And the prefix is taken.
TEST(Encoder, IndexesOnlyWhatComesBeforeACopyAtTheEnd)
{
    std::mt19937 random(7);
    for (int round = 0; round < testing_support::rounds_of(24, 6); ++round) {
        bytes nibbles = round % 2 == 0 ? noise(random, 600 + random() % 9000, round % 4 == 0 ? 16 : 3)
                                       : random_nibbles(random, 600 + random() % 9000);
        const std::size_t distance = 1 + random() % nibbles.size();
        nibbles = with_copy(nibbles, distance, 2048 + random() % 20000);
        for (const encoder::finder_choice finder :
             {encoder::finder_choice::suffix_index, encoder::finder_choice::suffix_tree,
              encoder::finder_choice::chains}) {
            const std::string what =
                "round " + std::to_string(round) + ", finder " + std::to_string(static_cast<int>(finder));
            std::int32_t indexed = 0;
            const std::vector<encoder::token> parse = encoder::optimal_parse(nibbles, {finder}, indexed);
            EXPECT_LT(indexed, static_cast<std::int32_t>(nibbles.size())) << what;
            const std::vector<encoder::token> whole = encoder::optimal_parse(nibbles, {finder, false, true});
            if (finder == encoder::finder_choice::suffix_index) {
                EXPECT_EQ(encoder::write_stream(parse, nibbles).size(), encoder::write_stream(whole, nibbles).size())
                    << what;
                EXPECT_EQ(parse.size(), whole.size()) << what;
            } else {
                expect_same_tokens(parse, whole, what);
            }
            const std::vector<encoder::token> every = encoder::optimal_parse(nibbles, {finder, true});
            EXPECT_EQ(encoder::write_stream(parse, nibbles).size(), encoder::write_stream(every, nibbles).size())
                << what;
            EXPECT_EQ(parse.size(), every.size()) << what;
            const reference::result decoded =
                reference::decode(encoder::to_bytes(encoder::write_stream(parse, nibbles)));
            ASSERT_EQ(decoded.status, reference::status::ok) << what;
            EXPECT_EQ(decoded.nibbles, nibbles) << what;
            if (HasFailure()) {
                return;
            }
        }
    }
}

// Built with the sanitizers or run under valgrind or qemu, the long inputs
// below are shrunk: the exhaustive search is quadratic in them at best.
using testing_support::slow_run;

struct long_input_case {
    const char* name;
    std::uint32_t seed;
    std::size_t size;         // nibbles
    std::uint32_t alphabet;   // of the noise
    std::size_t noise_first;  // the noise between two copies: from this many nibbles
    std::size_t noise_last;   // to this many
    std::size_t copy_first;   // each copy: from this many nibbles
    std::size_t copy_last;    // to this many, from anywhere before
};

void PrintTo(const long_input_case& c, std::ostream* os)
{
    *os << c.name;
}

// Stretches of noise, each followed by a short copy of what came before.
bytes noise_and_copies(const long_input_case& c, std::size_t size)
{
    std::mt19937 random(c.seed);
    const auto between = [&](std::size_t first, std::size_t last) { return first + random() % (last - first + 1); };
    bytes nibbles;
    while (nibbles.size() < size) {
        for (std::size_t k = between(c.noise_first, c.noise_last); k > 0 && nibbles.size() < size; --k) {
            nibbles.push_back(static_cast<std::uint8_t>(random() % c.alphabet));
        }
        const std::size_t distance = 1 + random() % nibbles.size();
        for (std::size_t k = between(c.copy_first, c.copy_last); k > 0 && nibbles.size() < size; --k) {
            nibbles.push_back(nibbles[nibbles.size() - distance]);
        }
    }
    return nibbles;
}

class SmallestStreamOfLongInputs : public ::testing::TestWithParam<long_input_case> {};

// Literal runs of hundreds to thousands of nibbles, in count classes 3 to
// 5, broken by copies that barely pay for themselves or do not: where the
// pass drops and keeps starts of close values (lemma 10 of
// docs/encoder.md), looks for the lightest run only where its start leaves
// its class, and leaves out back-references by the slack and the cover.
// The random short inputs never reach these classes with more than one
// start.
TEST_P(SmallestStreamOfLongInputs, MatchesTheExhaustiveSearch)
{
    const std::size_t size = slow_run() ? GetParam().size / 8 : GetParam().size;
    expect_smallest_stream(noise_and_copies(GetParam(), size));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    NoiseAndCopies, SmallestStreamOfLongInputs,
    ::testing::Values(
        // runs about the edge of classes 2 and 3 (292), copies of 3 to 8
        long_input_case{"runs_of_class_3", 20270104, 4000, 16, 150, 700, 3, 8},
        // runs into class 4 (from 2,340), copies that may or may not pay
        long_input_case{"runs_of_class_4", 20270105, 12000, 16, 1500, 4000, 4, 7},
        // a small alphabet: short matches everywhere, many starts kept
        long_input_case{"small_alphabet", 20270106, 6000, 4, 20, 400, 2, 12},
        // one run past the start of class 5 (18,724), short copies after it
        long_input_case{"runs_of_class_5", 20270107, 22000, 16, 200, 19000, 3, 9}),
    testing_support::case_name<long_input_case>);
// clang-format on

struct boundary_case {
    const char* name;
    std::size_t prefix;    // random nibbles before the repeat
    std::size_t distance;  // how far back the repeat copies from; 1 makes a run
    std::size_t length;    // nibbles of the repeat
    std::size_t tail = 7;  // random nibbles after it
};

void PrintTo(const boundary_case& c, std::ostream* os)
{
    *os << c.name;
}

class SmallestStreamAtClassEdges : public ::testing::TestWithParam<boundary_case> {};

// Matches and runs whose lengths and distances sit on the edges of their
// classes, where pruning lengths or missing a distance would show.
TEST_P(SmallestStreamAtClassEdges, MatchesTheExhaustiveSearch)
{
    if (slow_run() && GetParam().prefix > 10000) {
        GTEST_SKIP() << "the exhaustive search takes minutes in this build";
    }
    std::mt19937 random(static_cast<std::uint32_t>(GetParam().prefix * 1000 + GetParam().length));
    bytes nibbles;
    for (std::size_t i = 0; i < GetParam().prefix; ++i) {
        nibbles.push_back(static_cast<std::uint8_t>(random() % 16));
    }
    for (std::size_t i = 0; i < GetParam().length; ++i) {
        nibbles.push_back(nibbles[nibbles.size() - GetParam().distance]);
    }
    for (std::size_t i = 0; i < GetParam().tail; ++i) {
        nibbles.push_back(static_cast<std::uint8_t>(random() % 16));
    }
    expect_smallest_stream(nibbles);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Repeats, SmallestStreamAtClassEdges,
    ::testing::Values(boundary_case{"run_4", 1, 1, 4}, boundary_case{"run_5", 1, 1, 5},
                      boundary_case{"run_36", 2, 1, 36}, boundary_case{"run_37", 2, 1, 37},
                      boundary_case{"run_38", 3, 1, 38}, boundary_case{"run_292", 1, 1, 292},
                      boundary_case{"run_293", 1, 1, 293}, boundary_case{"run_294", 2, 1, 294},
                      boundary_case{"run_330", 3, 1, 330},
                      boundary_case{"distance_8", 8, 8, 40}, boundary_case{"distance_9", 9, 9, 37},
                      boundary_case{"distance_72", 72, 72, 36}, boundary_case{"distance_73", 73, 73, 36},
                      boundary_case{"distance_584", 584, 584, 293},
                      boundary_case{"distance_585", 585, 585, 292},
                      boundary_case{"distance_586_overlapping", 700, 586, 5},
                      boundary_case{"distance_73_overlapping", 80, 73, 300},
                      boundary_case{"distance_4680", 4680, 4680, 37},
                      boundary_case{"distance_4681", 4681, 4681, 37},
                      // A copy of 9 nibbles in 7 late in a literal run of
                      // count class 5: the start after it has a value 4
                      // nibbles above the run's, and its run of 3 (header 1)
                      // still beats the old one's (header 6).
                      boundary_case{"start_4_above_in_class_5", 19000, 10000, 9, 3}),
    testing_support::case_name<boundary_case>);
// clang-format on

TEST(Encoder, PacksTheStreamHighNibbleFirstWithEndMarker)
{
    EXPECT_EQ(testing_support::to_hex(encoder::encode(testing_support::from_hex("AB AB AB"))), "4A BE 20");
    EXPECT_EQ(testing_support::to_hex(encoder::encode({})), "00");
}

// Where `actual` first differs from `expected`: the index of the first byte
// that differs, or the size of the shorter one when it is a prefix of the
// other; the common size when they are equal.
std::size_t first_difference(const bytes& actual, const bytes& expected)
{
    const auto differs = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first;
    return static_cast<std::size_t>(differs - actual.begin());
}

// The largest inputs, through the program's own decoder: a run as long as
// the output room, random bytes, and text-like bytes with repeats.
TEST(Encoder, RoundTripsInputsOfTheLargestSize)
{
    std::mt19937 random(7);
    bytes text;
    const std::string words[] = {"nibble ", "stream ", "token ", "literal ", "distance ", "\n"};
    while (text.size() < encoder::ENCODE_LIMIT) {
        for (const char c : words[random() % 6]) {
            text.push_back(static_cast<std::uint8_t>(c));
        }
    }
    text.resize(encoder::ENCODE_LIMIT);
    bytes noise(encoder::ENCODE_LIMIT);
    for (std::uint8_t& b : noise) {
        b = static_cast<std::uint8_t>(random());
    }
    const std::pair<const char*, bytes> inputs[] = {
        {"run", bytes(encoder::ENCODE_LIMIT, 0x77)}, {"noise", noise}, {"text", text}};
    for (const auto& [name, input] : inputs) {
        const auto [status, output] = testing_support::decode_bytes(encoder::encode(input));
        ASSERT_EQ(status, codec::decode_status::ok) << name;
        EXPECT_EQ(output.size(), input.size()) << name;
        EXPECT_EQ(first_difference(output, input), input.size()) << name << ": the first byte that differs";
    }
}

TEST(Encoder, RefusesInputOverTheLimit)
{
    EXPECT_THROW(encoder::encode(bytes(encoder::ENCODE_LIMIT + 1)), std::length_error);
}

}  // namespace
