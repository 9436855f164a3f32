// Round trip of arbitrary bytes: compress them, decode the stream with the
// program's own decoder, and require the same bytes back. A literal run
// put after the stream must change nothing: the stream ends at its own end
// marker.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "codec/decoder.h"
#include "codec/encoder.h"
#include "codec/nibble_buffer.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using fuzz_support::require;

bool decodes_to(const std::vector<std::uint8_t>& stream, std::span<const std::uint8_t> expected)
{
    codec::reset_buffers();
    std::copy(stream.begin(), stream.end(), codec::in_buf);
    codec::split_nibbles(static_cast<std::int32_t>(stream.size()));
    if (codec::decode_stream() != codec::decode_status::ok) {
        return false;
    }
    const std::int32_t m = codec::pack_nibbles();
    return std::equal(codec::out_buf, codec::out_buf + m, expected.begin(), expected.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> input(data, std::min(size, codec::ENCODE_LIMIT));
    std::vector<std::uint8_t> stream = codec::encode(input);
    require(decodes_to(stream, input), "the stream decodes to the input");
    stream.push_back(0x21);  // a literal run of one nibble
    require(decodes_to(stream, input), "the stream ends at its own end marker");
    return 0;
}
