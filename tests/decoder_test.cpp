#include "codec/decoder.h"
#include "codec/nibble_buffer.h"
#include "encoder/nibble_string.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/case_name.h"
#include "tests/codec_run.h"
#include "tests/reference/reference_decoder.h"
#include "tests/reference_status.h"
#include "tests/stream_tokens.h"

namespace {

using codec::decode_status;
using testing_support::bytes;
using testing_support::case_name;
using testing_support::decode_bytes;
using testing_support::from_hex;
using testing_support::to_hex;

struct stream_case {
    const char* name;
    const char* input;   // stream bytes, in hex
    const char* output;  // decoded bytes, in hex
};

void PrintTo(const stream_case& c, std::ostream* os)
{
    *os << c.name;
}

class DecodesStream : public ::testing::TestWithParam<stream_case> {};

TEST_P(DecodesStream, ToTheExpectedBytes)
{
    const auto [status, output] = decode_bytes(from_hex(GetParam().input));
    ASSERT_EQ(status, decode_status::ok);
    EXPECT_EQ(to_hex(output), GetParam().output);
}

// The same streams with zeros after them, as many as the window loop's
// margin and more, so that the quick loops take their tokens rather than
// the careful loop: each loop this processor has. Past the input every
// nibble reads 0, so the zeros change nothing: the first ends the stream.
TEST_P(DecodesStream, AlikeWithZerosAfterThemInEveryLoop)
{
    bytes input = from_hex(GetParam().input);
    input.resize(input.size() + 64, 0x00);
    for (const codec::quick_loop loop : testing_support::quick_loops_here()) {
        const auto [status, output] = decode_bytes(input, loop);
        ASSERT_EQ(status, decode_status::ok) << testing_support::quick_loop_name(loop);
        EXPECT_EQ(to_hex(output), GetParam().output) << testing_support::quick_loop_name(loop);
    }
}

// The reference decoder is the yardstick of the fuzzing: it must agree on
// every stream the format's own examples pin down.
TEST_P(DecodesStream, AlikeInTheReferenceDecoder)
{
    const reference::result decoded = reference::decode(from_hex(GetParam().input));
    ASSERT_EQ(decoded.status, reference::status::ok);
    EXPECT_EQ(to_hex(encoder::to_bytes(decoded.nibbles)), GetParam().output);
}

// Counts in the count code with k continuation nibbles, k = 0, 1, 2, and
// with k = 10, where the 32-bit value wraps around and the count comes out
// negative. A wrapped count copies nothing and decoding goes on.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Tokens, DecodesStream,
    ::testing::Values(
        stream_case{"empty_input", "", ""},
        stream_case{"end_marker_first", "00 12", ""},
        stream_case{"nothing_read_after_the_end_marker", "2A 0F FF", "A0"},
        stream_case{"literal_then_overlapping_back_reference", "4A BE 20", "AB AB AB"},
        stream_case{"literal_count_with_one_continuation", "10 12 34 00", "12 34"},
        stream_case{"match_length_with_one_continuation", "61 23 90 40", "12 31 23 12"},
        stream_case{"distance_back_to_the_first_nibble", "61 23 C4 00", "12 31 23"},
        stream_case{"distance_1_repeats_the_last_nibble", "25 E0 00", "55 55 50"},
        stream_case{"distance_with_one_continuation", "1C 01 23 45 67 89 A1 00", "01 23 45 67 89 12"},
        stream_case{"largest_literal_count_of_one_continuation",
                    "7E 01 23 45 67 89 AB CD EF 01 23 45 67 89 AB CD EF 01 20",
                    "01 23 45 67 89 AB CD EF 01 23 45 67 89 AB CD EF 01 20"},
        stream_case{"smallest_literal_count_of_two_continuations",
                    "11 00 12 34 56 78 9A BC DE F0 12 34 56 78 9A BC DE F0 12 30",
                    "01 23 45 67 89 AB CD EF 01 23 45 67 89 AB CD EF 01 23"},
        stream_case{"wrapped_literal_count_copies_nothing", "2A 51 11 11 11 11 02 B0", "AB"},
        stream_case{"wrapped_match_length_copies_nothing", "2A D1 11 11 11 11 0E 2B 00", "AB"}),
    case_name<stream_case>);
// clang-format on

// A stream may end without an end marker, even inside a token: the
// missing nibbles read 0.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    TruncatedInput, DecodesStream,
    ::testing::Values(stream_case{"no_end_marker", "2A", "A0"},
                      stream_case{"missing_distance_nibble_means_distance_1", "45 68", "56 60"},
                      stream_case{"missing_literal_nibbles_read_0", "61", "10 00"},
                      stream_case{"missing_continuation_nibble_ends_the_code", "45 69", "56 66 66 60"}),
    case_name<stream_case>);
// clang-format on

// Where a decoded stream ends: at its end marker, or where its last token
// ends, at in_len or past it for a token cut off by the end of the input.
struct end_case {
    const char* name;
    const char* input;
    std::int32_t end;  // in nibbles
};

void PrintTo(const end_case& c, std::ostream* os)
{
    *os << c.name;
}

class EndsStream : public ::testing::TestWithParam<end_case> {};

TEST_P(EndsStream, AtTheNibbleExpected)
{
    const bytes input = from_hex(GetParam().input);
    ASSERT_EQ(decode_bytes(input).status, decode_status::ok);
    EXPECT_EQ(testing_support::test_buffers().stream_end, GetParam().end);
    EXPECT_EQ(reference::decode(input).end, GetParam().end);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Ends, EndsStream,
    ::testing::Values(end_case{"end_marker_first", "00 12", 0},
                      end_case{"end_marker_after_a_token", "2A 0F FF", 2},
                      end_case{"end_marker_as_the_last_nibble", "4A B0", 3},
                      end_case{"literal_run_ends_at_the_input_end", "2A", 2},
                      end_case{"back_reference_ends_at_the_input_end", "2A 80", 4},
                      end_case{"literal_run_cut_off", "61", 4},
                      end_case{"distance_nibble_cut_off", "45 68", 5},
                      end_case{"continuation_cut_off", "45 69", 6}),
    case_name<end_case>);
// clang-format on

TEST(DecodesStream, LiteralRunFarPastTheInputCopiesZeros)
{
    // Literal count 291 (36 + 0b11111111) in a stream of four nibbles.
    const auto [status, output] = decode_bytes(from_hex("7F E0"));
    ASSERT_EQ(status, decode_status::ok);
    EXPECT_EQ(output, bytes(146, 0x00));
}

// One literal nibble A, then `repeats` back-references of length 4 at
// distance 1 (E0), then one of length `last` (1 to 4).
bytes run_of_a(int repeats, int last)
{
    bytes stream(static_cast<std::size_t>(repeats) + 2, 0xE0);
    stream.front() = 0x2A;
    stream.back() = static_cast<std::uint8_t>(0x80 | ((last - 1) << 5));
    return stream;
}

TEST(DecodesStream, FillsTheOutputBufferToTheLastNibble)
{
    // 1 + 4 * 32767 + 3 = 131072 nibbles
    const auto [status, output] = decode_bytes(run_of_a(32767, 3));
    ASSERT_EQ(status, decode_status::ok);
    EXPECT_EQ(output, bytes(65536, 0xAA));
}

// One literal nibble A, a back-reference that repeats it up to `room`
// nibbles before the end of out_buf, then `copies` back-references of
// length 32 from 32 back, four nibbles each, the densest copies that
// write a quick copy's whole width.
bytes dense_copies(std::uint32_t room, std::uint32_t copies)
{
    bytes nibbles = {2, 0xA};
    testing_support::append_back_reference(nibbles, codec::NIBBLE_CAPACITY - 1 - room, 1);
    for (std::uint32_t i = 0; i < copies; ++i) {
        testing_support::append_back_reference(nibbles, 32, 32);
    }
    nibbles.push_back(0);
    return encoder::to_bytes(nibbles);
}

// Copies that fill out_buf to its last entry, and one more that would
// pass it, from every distance of the last copies to the end, however the
// decoder's loops share the tokens out.
TEST(DecodesStream, DenseCopiesFillTheOutputBuffer)
{
    for (const codec::quick_loop loop : testing_support::quick_loops_here()) {
        SCOPED_TRACE(testing_support::quick_loop_name(loop));
        for (const std::uint32_t room : {32U, 512U, 992U, 1024U, 1056U, 2048U, 4096U}) {
            const auto [status, output] = decode_bytes(dense_copies(room, room / 32), loop);
            ASSERT_EQ(status, decode_status::ok) << room;
            EXPECT_EQ(output, bytes(65536, 0xAA)) << room;
            const bytes one_copy_too_many = dense_copies(room, room / 32 + 1);
            EXPECT_EQ(decode_bytes(one_copy_too_many, loop).status, decode_status::output_overflow) << room;
            EXPECT_EQ(reference::decode(one_copy_too_many).status, reference::status::output_overflow) << room;
        }
    }
}

// The largest read: a literal A, then back-references whose match length
// wraps to 0 or below (ten continuation nibbles; they copy nothing), then a
// back-reference whose match length runs on to in_len, so that its code and
// its distance nibble are read from past the end of the input.
bytes largest_read_cut_off_in_a_code()
{
    bytes stream = from_hex("2A");
    while (stream.size() + 4 < static_cast<std::size_t>(codec::READ_LIMIT)) {
        const bytes wrapped_length = from_hex("D1 11 11 11 11 0E");
        stream.insert(stream.end(), wrapped_length.begin(), wrapped_length.end());
    }
    stream.resize(static_cast<std::size_t>(codec::READ_LIMIT), 0xFF);
    return stream;
}

struct refusal_case {
    const char* name;
    bytes input;
    decode_status status;
};

void PrintTo(const refusal_case& c, std::ostream* os)
{
    *os << c.name;
}

class RefusesStream : public ::testing::TestWithParam<refusal_case> {};

TEST_P(RefusesStream, WithTheFaultNamed)
{
    EXPECT_EQ(decode_bytes(GetParam().input).status, GetParam().status);
    EXPECT_EQ(testing_support::codec_status(reference::decode(GetParam().input).status), GetParam().status);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Faults, RefusesStream,
    ::testing::Values(
        refusal_case{"back_reference_before_any_output", from_hex("80"), decode_status::distance_out_of_range},
        refusal_case{"distance_past_the_output", from_hex("2A 82 00"), decode_status::distance_out_of_range},
        refusal_case{"distance_wrapped_below_1", from_hex("2A 85 11 11 11 11 10"),
                     decode_status::distance_out_of_range},
        refusal_case{"output_one_nibble_over_capacity", run_of_a(32767, 4), decode_status::output_overflow},
        refusal_case{"literal_count_of_hundreds_of_millions", from_hex("7F FF FF FF FF E0"),
                     decode_status::output_overflow},
        // After a literal A, a wrapped literal count of 2^31 - 1: the read
        // position must not be moved past a run that is refused.
        refusal_case{"literal_count_of_int32_max_past_the_first_token", from_hex("2A 37 77 77 77 77 60"),
                     decode_status::output_overflow},
        refusal_case{"match_length_cut_off_at_the_end_of_the_largest_read", largest_read_cut_off_in_a_code(),
                     decode_status::output_overflow}),
    case_name<refusal_case>);
// clang-format on

}  // namespace
