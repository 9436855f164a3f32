// One read of the input and the read limit: which streams decode, which are
// refused as going on past the read, and how many bytes of the input the
// stream occupies, for streams that end well inside the read, at its limit,
// and past it.
#include "codec/read_limit.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/case_name.h"
#include "tests/codec_run.h"
#include "tests/largest_read.h"

namespace {

using codec::decode_status;
using testing_support::bytes;
using testing_support::from_hex;

// A largest read ending in `tail`, then the bytes `beyond` past the limit.
bytes past_the_limit(const char* tail, const char* beyond)
{
    bytes input = testing_support::largest_read_ending_in(from_hex(tail));
    const bytes more = from_hex(beyond);
    input.insert(input.end(), more.begin(), more.end());
    return input;
}

struct read_case {
    const char* name;
    bytes input;
    decode_status status;
    std::int32_t stream_bytes;
};

void PrintTo(const read_case& c, std::ostream* os)
{
    *os << c.name;
}

class ReadLimit : public ::testing::TestWithParam<read_case> {};

TEST_P(ReadLimit, DecidesTheStatusAndTheBytesTheStreamOccupies)
{
    const read_case& c = GetParam();
    codec::nibble_buffers& buffers = testing_support::test_buffers();
    codec::reset_buffers(buffers);
    const codec::input_read read = codec::copy_into_in_buf(buffers, c.input.data(), c.input.size());
    EXPECT_EQ(read.goes_on, c.input.size() > static_cast<std::size_t>(codec::READ_LIMIT));
    EXPECT_EQ(codec::decode_read(buffers, read), c.status);
    if (c.status == decode_status::ok || c.status == decode_status::no_end_marker) {
        EXPECT_EQ(codec::stream_bytes(buffers.stream_end, read), c.stream_bytes);
    }
}

constexpr std::int32_t LIMIT = codec::READ_LIMIT;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Reads, ReadLimit,
    ::testing::Values(
        read_case{"empty_input", {}, decode_status::ok, 0},
        read_case{"end_marker_as_a_high_nibble", from_hex("2A 0F FF"), decode_status::ok, 2},
        read_case{"end_marker_as_a_low_nibble", from_hex("4A B0 12"), decode_status::ok, 2},
        read_case{"no_end_marker_at_the_end_of_the_input", from_hex("2A"), decode_status::ok, 1},
        read_case{"token_cut_off_by_the_end_of_the_input", from_hex("61"), decode_status::ok, 1},
        read_case{"refused_within_the_read", from_hex("80 00"), decode_status::distance_out_of_range, 0},
        read_case{"largest_read_without_end_marker", past_the_limit("2A", ""), decode_status::ok, LIMIT},
        read_case{"end_marker_as_the_last_nibble_read", past_the_limit("4A B0", "21"), decode_status::ok, LIMIT},
        // The only nibble past the limit that counts: the stream's last token
        // ends exactly at it, and the next byte's high nibble ends the stream.
        read_case{"end_marker_in_the_byte_past_the_limit", past_the_limit("2A", "0F"), decode_status::ok, LIMIT + 1},
        read_case{"stream_goes_on_past_the_limit", past_the_limit("2A", "10"), decode_status::no_end_marker, LIMIT},
        read_case{"token_cut_off_by_the_limit", past_the_limit("61", "00"), decode_status::no_end_marker, LIMIT},
        read_case{"refusal_comes_before_the_limit", past_the_limit("85 11 11 11 11 10", "00"),
                  decode_status::distance_out_of_range, 0}),
    testing_support::case_name<read_case>);
// clang-format on

}  // namespace
