// The check that the decoder tests share: a stream decodes, with the quick
// loop chosen, as the one-nibble-at-a-time reference decoder decodes it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "codec/decoder.h"
#include "codec/nibble_buffer.h"
#include "tests/codec_run.h"
#include "tests/reference/reference_decoder.h"
#include "tests/reference_status.h"

namespace testing_support {

// The same status and the same nibbles (on a refusal, those decoded before
// it), every entry of out_buf past them 0 (as the packing relies on), and
// for a decoded stream the same end.
inline ::testing::AssertionResult decodes_as_reference(const bytes& stream, const reference::result& expected,
                                                       codec::quick_loop loop)
{
    codec::nibble_buffers& buffers = test_buffers();
    const codec::decode_status status = split_and_decode(buffers, stream, loop);
    if (status != codec_status(expected.status)) {
        return ::testing::AssertionFailure()
               << "status " << static_cast<int>(status) << ", the reference's " << static_cast<int>(expected.status);
    }
    const std::uint8_t* const decoded = buffers.out_buf;
    const std::uint8_t* const decoded_end = decoded + buffers.out_len;
    const auto [actual, wanted] = std::mismatch(decoded, decoded_end, expected.nibbles.begin(), expected.nibbles.end());
    if (actual != decoded_end || wanted != expected.nibbles.end()) {
        return ::testing::AssertionFailure()
               << buffers.out_len << " nibbles against the reference's " << expected.nibbles.size()
               << ", the first difference at nibble " << (actual - decoded);
    }
    if (!std::all_of(decoded_end, decoded + codec::NIBBLE_CAPACITY, [](std::uint8_t entry) { return entry == 0; })) {
        return ::testing::AssertionFailure() << "out_buf is not 0 past out_len";
    }
    if (!guards_intact(buffers)) {
        return ::testing::AssertionFailure() << "the decoder wrote past the end of in_buf or out_buf";
    }
    if (status == codec::decode_status::ok && buffers.stream_end != expected.end) {
        return ::testing::AssertionFailure()
               << "the stream ends at " << buffers.stream_end << ", the reference's at " << expected.end;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace testing_support
