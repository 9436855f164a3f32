// The quick and window loops at the end of each buffer: rows of
// back-references (rows of ten and of seven, codes of every width) put
// against the end of in_buf at every offset up to a window past it, and
// against the end of out_buf at every output room up to a window's copies
// past it. Every loop of this processor must decode as the reference
// decoder does, and leave the guards past both buffers as they were (which
// the sanitizer build also checks on every read). A cut margin of either
// loop fails here: at its assert in a build with asserts, at the guards
// under AddressSanitizer, and in the output or the guards in a release
// build where the cut lets a loop go past the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "codec/decoder.h"
#include "codec/nibble_buffer.h"
#include "tests/case_name.h"
#include "tests/codec_run.h"
#include "tests/reference/reference_decoder.h"
#include "tests/reference_status.h"
#include "tests/slow_run.h"
#include "tests/stream_tokens.h"

namespace {

using testing_support::bytes;

// Already decoded when each stream starts: out_len large, as decode_stream
// allows, so that the output room does not stop a loop before the input's
// end. Nibbles with bit 0 and bit 3 set now and then, so that reading
// them as codes is not reading zeros.
constexpr std::int32_t DECODED_BEFORE = 0x10000;

bytes decoded_before(std::int32_t count)
{
    bytes nibbles(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < nibbles.size(); ++i) {
        nibbles[i] = static_cast<std::uint8_t>((7 * i + 3) % 16);
    }
    return nibbles;
}

// A row of back-references.
struct row_case {
    struct token {
        std::uint32_t length;
        std::uint32_t distance;
    };
    const char* name;
    std::vector<token> tokens;
};

// A row of `count` back-references of one shape.
std::vector<row_case::token> row_of(std::size_t count, std::uint32_t length, std::uint32_t distance)
{
    return std::vector<row_case::token>(count, {length, distance});
}

// Rows that fill a window to its last nibble or nearly, whose last token
// is short: its code word reaches furthest past the window's flags.
std::vector<row_case::token> filling_the_window(std::vector<row_case::token> row,
                                                std::initializer_list<row_case::token> last)
{
    row.insert(row.end(), last.begin(), last.end());
    return row;
}

void append_row(bytes& stream, const row_case& c)
{
    for (const row_case::token& t : c.tokens) {
        testing_support::append_back_reference(stream, t.length, t.distance);
    }
}

void PrintTo(const row_case& c, std::ostream* os)
{
    *os << c.name;
}

// Rows, one after the other, for at least `nibbles` nibbles.
bytes rows_of(const row_case& c, std::size_t nibbles)
{
    bytes stream;
    while (stream.size() < nibbles) {
        append_row(stream, c);
        testing_support::append_literal_run(stream, {0x9});
    }
    return stream;
}

// Tokens that take `count` nibbles (at least 12) of the stream and decode
// to nothing: back-references whose match length wraps to 0 or below (ten
// continuation nibbles), the first with a distance code as long as the
// remainder needs.
bytes nothing_decoded(std::size_t count)
{
    bytes nibbles;
    std::size_t rest = count % 12;
    while (nibbles.size() < count) {
        nibbles.push_back(0xD);
        nibbles.resize(nibbles.size() + 9, 0x1);
        nibbles.push_back(0x0);
        for (; rest > 0; --rest) {
            nibbles.push_back(0x1);
        }
        nibbles.push_back(0xE);
    }
    return nibbles;
}

// Decodes the nibbles `stream` (at most IN_CAPACITY) after `before` with
// the loop chosen, and checks the result against the reference decoder's.
::testing::AssertionResult decodes_after_as_reference(const bytes& before, const bytes& stream,
                                                      const reference::result& expected, codec::quick_loop loop)
{
    codec::nibble_buffers& buffers = testing_support::test_buffers();
    codec::reset_buffers(buffers);
    const std::size_t decoded = std::min(before.size(), sizeof buffers.out_buf);
    const std::size_t nibbles = std::min(stream.size(), static_cast<std::size_t>(codec::IN_CAPACITY));
    std::memcpy(buffers.out_buf, before.data(), decoded);
    buffers.out_len = static_cast<std::int32_t>(decoded);
    std::memcpy(buffers.in_buf, stream.data(), nibbles);
    buffers.in_len = static_cast<std::int32_t>(nibbles);
    const codec::decode_status status = codec::decode_stream(buffers, loop);
    if (!testing_support::guards_intact(buffers)) {
        return ::testing::AssertionFailure() << "written past the end of in_buf or out_buf";
    }
    if (status != testing_support::codec_status(expected.status)) {
        return ::testing::AssertionFailure()
               << "status " << static_cast<int>(status) << ", the reference's " << static_cast<int>(expected.status);
    }
    const std::uint8_t* const begin = buffers.out_buf;
    const std::uint8_t* const end = begin + buffers.out_len;
    if (!std::equal(begin, end, expected.nibbles.begin(), expected.nibbles.end())) {
        return ::testing::AssertionFailure() << buffers.out_len << " nibbles against the reference's "
                                             << expected.nibbles.size() << ", or other nibbles";
    }
    if (!std::all_of(end, begin + codec::NIBBLE_CAPACITY, [](std::uint8_t e) { return e == 0; })) {
        return ::testing::AssertionFailure() << "out_buf is not 0 past out_len";
    }
    if (status == codec::decode_status::ok && buffers.stream_end != expected.end) {
        return ::testing::AssertionFailure()
               << "the stream ends at " << buffers.stream_end << ", the reference's at " << expected.end;
    }
    return ::testing::AssertionSuccess();
}

// How far past a buffer's end the fixtures reach: a window of 64 nibbles
// and a code word, and ten quick copies of 32 and one more.
constexpr std::size_t PAST_THE_INPUT = 64 + 8;
constexpr std::int32_t PAST_THE_OUTPUT = 11 * 32;

class RowsAtTheEnd : public ::testing::TestWithParam<row_case> {};

// One row, and literal runs of three nibbles and of 32 (the longest quick
// copy, whose count takes two nibbles) after it, for at least `nibbles`
// nibbles.
bytes row_then_literal_runs(const row_case& c, std::size_t nibbles)
{
    bytes stream;
    append_row(stream, c);
    const bytes longest_quick_copy(32, 0x6);
    while (stream.size() < nibbles) {
        testing_support::append_literal_run(stream, {0x6, 0x6, 0x6});
        testing_support::append_literal_run(stream, longest_quick_copy);
    }
    return stream;
}

// The input fills in_buf: tokens that decode nothing, each of which the
// careful loop reads and hands back to the quick loop (or the window loop)
// at the next token; then a row, whose first token starts a window, cut off
// by the end of the input, or followed by up to a window and a word of
// literal runs.
TEST_P(RowsAtTheEnd, OfTheInput)
{
    const bytes before = decoded_before(DECODED_BEFORE);
    const std::size_t row = row_then_literal_runs(GetParam(), 0).size();
    for (std::size_t cut = 1; cut <= row + PAST_THE_INPUT; ++cut) {
        if (!testing_support::in_sample(cut - 1, 4)) {
            continue;
        }
        SCOPED_TRACE("a tail of " + std::to_string(cut) + " nibbles");
        const bytes rows = row_then_literal_runs(GetParam(), cut);
        bytes stream = nothing_decoded(static_cast<std::size_t>(codec::IN_CAPACITY) - cut);
        stream.insert(stream.end(), rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(cut));
        ASSERT_EQ(stream.size(), static_cast<std::size_t>(codec::IN_CAPACITY));
        const reference::result expected = reference::decode_nibbles_after(before, stream);
        for (const codec::quick_loop loop : testing_support::quick_loops_here()) {
            ASSERT_TRUE(decodes_after_as_reference(before, stream, expected, loop))
                << testing_support::quick_loop_name(loop);
        }
    }
}

// The output reaches the end of out_buf: rows after output that leaves
// every room from none to more than a window's copies.
TEST_P(RowsAtTheEnd, OfTheOutput)
{
    const bytes rows = rows_of(GetParam(), 16 * PAST_THE_INPUT);
    for (std::int32_t room = 0; room <= PAST_THE_OUTPUT; ++room) {
        if (!testing_support::in_sample(static_cast<std::size_t>(room), 4)) {
            continue;
        }
        SCOPED_TRACE("room for " + std::to_string(room) + " nibbles");
        const bytes before = decoded_before(codec::NIBBLE_CAPACITY - room);
        const reference::result expected = reference::decode_nibbles_after(before, rows);
        for (const codec::quick_loop loop : testing_support::quick_loops_here()) {
            ASSERT_TRUE(decodes_after_as_reference(before, rows, expected, loop))
                << testing_support::quick_loop_name(loop);
        }
    }
}

// Codes of every width the window holds: match lengths of one and two
// nibbles (the quick copies), of three (a chunked copy); distances of one
// to six nibbles; codes that run past the code word; and rows as long as a
// window, whose last code words reach furthest past it.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Rows, RowsAtTheEnd,
    ::testing::Values(
        row_case{"ten_of_1_at_2", row_of(10, 1, 2)},
        row_case{"ten_of_4_at_8", row_of(10, 4, 8)},
        row_case{"ten_of_32_at_72", row_of(10, 32, 72)},
        row_case{"ten_of_5_at_584", row_of(10, 5, 584)},
        row_case{"ten_of_32_at_4680", row_of(10, 32, 4680)},
        row_case{"ten_of_20_at_37448", row_of(10, 20, 37448)},
        row_case{"ten_of_3_at_60000", row_of(10, 3, 60000)},
        row_case{"ten_of_40_at_9", row_of(10, 40, 9)},
        row_case{"ten_of_300_at_40000", row_of(10, 300, 40000)},
        row_case{"ten_as_long_as_a_window", filling_the_window(row_of(8, 32, 20000), {{32, 4680}, {1, 2}})},
        row_case{"ten_a_nibble_short_of_a_window", filling_the_window(row_of(8, 32, 20000), {{5, 584}, {4, 8}})},
        row_case{"ten_ending_in_a_long_distance", filling_the_window(row_of(8, 32, 20000), {{2, 3}, {1, 9}})},
        row_case{"seven_of_1_at_2", row_of(7, 1, 2)},
        row_case{"seven_of_32_at_72", row_of(7, 32, 72)},
        row_case{"seven_of_32_at_4680", row_of(7, 32, 4680)},
        row_case{"seven_of_12_at_60000", row_of(7, 12, 60000)},
        row_case{"seven_ending_in_a_short_one", filling_the_window(row_of(6, 12, 60000), {{1, 2}})}),
    testing_support::case_name<row_case>);
// clang-format on

}  // namespace
