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
#include "encoder/encoder.h"
#include "tests/codec_run.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using fuzz_support::require;

bool decodes_to(const std::vector<std::uint8_t>& stream, std::span<const std::uint8_t> expected)
{
    const testing_support::decoded result = testing_support::decode_bytes(stream);
    return result.status == codec::decode_status::ok &&
           std::equal(result.output.begin(), result.output.end(), expected.begin(), expected.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> input(data, std::min(size, encoder::ENCODE_LIMIT));
    std::vector<std::uint8_t> stream = encoder::encode(input);
    require(decodes_to(stream, input), "the stream decodes to the input");
    stream.push_back(0x21);  // a literal run of one nibble
    require(decodes_to(stream, input), "the stream ends at its own end marker");
    return 0;
}
