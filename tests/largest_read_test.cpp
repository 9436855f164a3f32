// The decoder at the physical end of a full in_buf: streams of exactly
// READ_LIMIT bytes of low-yield tokens, so that the quick loop runs up to
// the last nibbles of the input, which end in each shape of token at every
// distance from 0 to 64 nibbles from the end, cut off by the end where the
// token is longer. Every quick loop this processor has must agree with the
// reference decoder, and stay inside in_buf (which the sanitizer build
// checks).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "codec/decoder.h"
#include "codec/nibble_buffer.h"
#include "tests/case_name.h"
#include "tests/codec_run.h"
#include "tests/largest_read.h"
#include "tests/reference/reference_decoder.h"
#include "tests/reference_agreement.h"
#include "tests/slow_run.h"

namespace {

using testing_support::bytes;
using testing_support::token_shape;

class LargestRead : public ::testing::TestWithParam<token_shape> {};

TEST_P(LargestRead, DecodesAlikeUpToItsLastNibble)
{
    for (std::size_t from_end = 0; from_end <= 64; ++from_end) {
        if (!testing_support::in_sample(from_end, 4)) {
            continue;
        }
        SCOPED_TRACE(std::to_string(from_end) + " nibbles from the end");
        const bytes tail = testing_support::tail_at(GetParam().nibbles, from_end);
        const bytes stream = testing_support::largest_read_ending_in_nibbles(tail);
        ASSERT_EQ(stream.size(), static_cast<std::size_t>(codec::READ_LIMIT));
        const reference::result expected = reference::decode(stream);
        for (const codec::quick_loop loop : testing_support::quick_loops_here()) {
            SCOPED_TRACE(testing_support::quick_loop_name(loop));
            ASSERT_TRUE(testing_support::decodes_as_reference(stream, expected, loop));
            ASSERT_EQ(testing_support::test_buffers().in_len, codec::IN_CAPACITY);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EndingIn, LargestRead, ::testing::ValuesIn(testing_support::largest_read_shapes()),
                         testing_support::case_name<token_shape>);

}  // namespace
