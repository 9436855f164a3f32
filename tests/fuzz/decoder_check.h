// What the decoder's fuzz targets check of a stream: that each quick loop
// decodes it as the program does (split, decode, pack) to what the
// one-nibble-at-a-time reference decoder gives.
#pragma once

#include <algorithm>
#include <cstdint>

#include "codec/decoder.h"
#include "codec/nibble_buffer.h"
#include "encoder/nibble_string.h"
#include "tests/codec_run.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/reference/reference_decoder.h"
#include "tests/reference_status.h"

namespace fuzz_support {

// Decodes `input` (at most READ_LIMIT bytes) with the quick loop chosen,
// and requires what `expected` says.
inline void check_decoding_with(codec::quick_loop loop, const testing_support::bytes& input,
                                const reference::result& expected)
{
    codec::nibble_buffers& buffers = testing_support::test_buffers();
    const codec::decode_status status = testing_support::split_and_decode(buffers, input, loop);
    require(buffers.out_len >= 0 && buffers.out_len <= codec::NIBBLE_CAPACITY, "0 <= out_len <= NIBBLE_CAPACITY");
    require(testing_support::guards_intact(buffers), "nothing is written past the end of in_buf or out_buf");

    // On a refused stream, too, what was decoded before the refusal must agree.
    require(status == testing_support::codec_status(expected.status), "the status agrees with the reference decoder's");
    require(static_cast<std::size_t>(buffers.out_len) == expected.nibbles.size(),
            "out_len agrees with the reference decoder's nibble count");
    require(std::equal(expected.nibbles.begin(), expected.nibbles.end(), buffers.out_buf),
            "the decoded nibbles agree with the reference decoder's");
    if (status != codec::decode_status::ok) {
        return;  // the program packs and writes nothing
    }
    require(buffers.stream_end == expected.end, "the stream ends where the reference decoder's ends");

    const std::int32_t m = codec::pack_nibbles(buffers);
    require(m == (buffers.out_len + 1) / 2, "the output packs to (out_len + 1) / 2 bytes");
    const testing_support::bytes packed = encoder::to_bytes(expected.nibbles);
    require(std::equal(packed.begin(), packed.end(), buffers.out_buf),
            "the packed bytes agree with the reference decoder's nibbles packed");
}

// The same with each quick loop this build has on this processor.
inline void check_decoding(const testing_support::bytes& input)
{
    const reference::result expected = reference::decode(input);
    for (const codec::quick_loop loop : testing_support::quick_loops_here()) {
        check_decoding_with(loop, input, expected);
    }
}

}  // namespace fuzz_support
