// nibenc's check of its stream before it writes it: any stream that nibdec
// would not decode back to the input exactly, ending at its own end marker,
// is caught.
#include "cli/round_trip.h"

#include <gtest/gtest.h>

#include "codec/nibble_buffer.h"
#include "encoder/encoder.h"
#include "tests/case_name.h"
#include "tests/codec_run.h"

namespace {

using testing_support::bytes;
using testing_support::from_hex;

TEST(RoundTrip, AcceptsTheEncodersStream)
{
    bytes input(5000);
    for (std::size_t i = 0; i < input.size(); ++i) {
        input[i] = static_cast<std::uint8_t>(i * i % 251);
    }
    EXPECT_TRUE(cli::decodes_back_to(encoder::encode(input), input));
    EXPECT_TRUE(cli::decodes_back_to(from_hex("4A BE 20"), from_hex("AB AB AB")));
}

struct mismatch_case {
    const char* name;
    const char* stream;
    const char* input;
};

void PrintTo(const mismatch_case& c, std::ostream* os)
{
    *os << c.name;
}

class RoundTripMismatch : public ::testing::TestWithParam<mismatch_case> {};

TEST_P(RoundTripMismatch, IsCaught)
{
    EXPECT_FALSE(cli::decodes_back_to(from_hex(GetParam().stream), from_hex(GetParam().input)));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Streams, RoundTripMismatch,
    ::testing::Values(mismatch_case{"one_nibble_differs", "4A BE 20", "AB AB AC"},
                      mismatch_case{"decodes_to_more", "4A B2 C0", "AB"},
                      mismatch_case{"decodes_to_less", "4A B0", "AB CD"},
                      mismatch_case{"no_end_marker", "2A 2B", "AB"},
                      mismatch_case{"refused", "2A 82 00", "A0"}),
    testing_support::case_name<mismatch_case>);
// clang-format on

TEST(RoundTrip, RefusesAStreamLongerThanOneRead)
{
    // An end marker first, then zeros: it decodes to nothing, but only
    // while it fits in the READ_LIMIT bytes nibdec reads.
    bytes stream(static_cast<std::size_t>(codec::READ_LIMIT), 0x00);
    EXPECT_TRUE(cli::decodes_back_to(stream, {}));
    stream.push_back(0x00);
    EXPECT_FALSE(cli::decodes_back_to(stream, {}));
}

}  // namespace
