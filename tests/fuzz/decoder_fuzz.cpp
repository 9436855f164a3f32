// Decodes arbitrary bytes as the program does (split, decode, pack) and
// checks the result against the one-nibble-at-a-time reference decoder.
#include <algorithm>
#include <vector>

#include "codec/decoder.h"
#include "codec/nibble_buffer.h"
#include "encoder/nibble_string.h"
#include "reference/reference_decoder.h"
#include "tests/codec_run.h"
#include "tests/fuzz/fuzz_check.h"

using fuzz_support::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The program reads no more than READ_LIMIT bytes of its input.
    const std::size_t n = std::min(size, static_cast<std::size_t>(codec::READ_LIMIT));
    const testing_support::bytes input(data, data + n);

    const codec::decode_status status = testing_support::split_and_decode(input);
    require(codec::out_len >= 0 && codec::out_len <= codec::NIBBLE_CAPACITY, "0 <= out_len <= NIBBLE_CAPACITY");

    // On a refused stream, too, what was decoded before the refusal must agree.
    const reference::result expected = reference::decode(input);
    require(status == expected.status, "the status agrees with the reference decoder's");
    require(static_cast<std::size_t>(codec::out_len) == expected.nibbles.size(),
            "out_len agrees with the reference decoder's nibble count");
    require(std::equal(expected.nibbles.begin(), expected.nibbles.end(), codec::out_buf),
            "the decoded nibbles agree with the reference decoder's");
    if (status != codec::decode_status::ok) {
        return 0;  // the program packs and writes nothing
    }
    require(codec::stream_end == expected.end, "the stream ends where the reference decoder's ends");

    const std::int32_t m = codec::pack_nibbles();
    require(m == (codec::out_len + 1) / 2, "the output packs to (out_len + 1) / 2 bytes");
    const testing_support::bytes packed = encoder::to_bytes(expected.nibbles);
    require(std::equal(packed.begin(), packed.end(), codec::out_buf),
            "the packed bytes agree with the reference decoder's nibbles packed");
    return 0;
}
