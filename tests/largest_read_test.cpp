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
#include "reference/reference_decoder.h"
#include "tests/case_name.h"
#include "tests/codec_run.h"
#include "tests/largest_read.h"
#include "tests/reference_agreement.h"
#include "tests/stream_tokens.h"

namespace {

using testing_support::bytes;

using testing_support::back_reference;
using testing_support::literal_run;

struct token_shape {
    const char* name;
    bytes nibbles;
};

void PrintTo(const token_shape& c, std::ostream* os)
{
    *os << c.name;
}

// The tail that puts `shape` `from_end` nibbles before the end of the
// input: cut off by the end where it is longer, and followed by low-yield
// tokens where it is shorter (or by a back-reference whose distance nibble
// is missing, where one nibble is left).
bytes tail_at(const bytes& shape, std::size_t from_end)
{
    if (from_end <= shape.size()) {
        return {shape.begin(), shape.begin() + static_cast<std::ptrdiff_t>(from_end)};
    }
    bytes tail = shape;
    const std::size_t rest = from_end - shape.size();
    if (rest == 1) {
        tail.push_back(0x8);
    } else {
        testing_support::append_low_yield_tokens(tail, rest);
    }
    return tail;
}

class LargestRead : public ::testing::TestWithParam<token_shape> {};

TEST_P(LargestRead, DecodesAlikeUpToItsLastNibble)
{
    for (std::size_t from_end = 0; from_end <= 64; ++from_end) {
        SCOPED_TRACE(std::to_string(from_end) + " nibbles from the end");
        const bytes stream = testing_support::largest_read_ending_in_nibbles(tail_at(GetParam().nibbles, from_end));
        ASSERT_EQ(stream.size(), static_cast<std::size_t>(codec::READ_LIMIT));
        const reference::result expected = reference::decode(stream);
        for (const codec::quick_loop loop : testing_support::quick_loops_here()) {
            SCOPED_TRACE(testing_support::quick_loop_name(loop));
            ASSERT_TRUE(testing_support::decodes_as_reference(stream, expected, loop));
            ASSERT_EQ(testing_support::test_buffers().in_len, codec::IN_CAPACITY);
        }
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    EndingIn, LargestRead,
    ::testing::Values(
        token_shape{"literal_run_of_1", literal_run(1)},
        token_shape{"literal_run_of_2", literal_run(2)},
        token_shape{"literal_run_of_3", literal_run(3)},
        token_shape{"literal_run_of_32", literal_run(32)},  // the longest quick copy
        token_shape{"literal_run_of_40", literal_run(40)},  // a chunked copy; its count has two continuations
        token_shape{"back_reference_with_a_long_distance_code", back_reference(1, 40000)},
        token_shape{"back_reference_past_the_code_word", back_reference(40, 40000)},
        token_shape{"overlapping_back_reference", back_reference(20, 3)},
        token_shape{"long_match_length", back_reference(300, 2)},  // its continuations open where it is cut
        token_shape{"end_marker", bytes{0}}),
    testing_support::case_name<token_shape>);
// clang-format on

}  // namespace
