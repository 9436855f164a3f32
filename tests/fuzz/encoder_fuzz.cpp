// Round trip of arbitrary bytes: compress them, decode the stream with the
// program's own decoder, and require the same bytes back. A literal run
// put after the stream must change nothing: the stream ends at its own end
// marker. A short input's stream must be as small, and of as few tokens,
// as the exhaustive search finds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "codec/decoder.h"
#include "encoder/encoder.h"
#include "encoder/nibble_string.h"
#include "encoder/optimal_parse.h"
#include "encoder/stream_writer.h"
#include "tests/codec_run.h"
#include "tests/exhaustive_parse.h"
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
    const std::vector<std::uint8_t> nibbles = encoder::to_nibbles(input);
    // The search is cubic in the length: short inputs only.
    if (input.size() <= 24) {
        const auto smallest = reference::smallest_stream(nibbles);
        require(static_cast<std::int64_t>(encoder::encode_nibbles(nibbles).size()) == smallest.nibbles &&
                    static_cast<std::int64_t>(encoder::optimal_parse(nibbles).size()) + 1 == smallest.tokens,
                "the stream is as small, and of as few tokens, as the exhaustive search finds");
    }
    // Each finder on its own, whichever the encoder takes: the chains' and
    // the tree's walks grow with the square of a repeat's or a run's
    // length, so not too long.
    if (input.size() <= 1024) {
        const std::vector<encoder::token> indexed =
            encoder::optimal_parse(nibbles, encoder::finder_choice::suffix_index);
        const std::size_t indexed_size = encoder::write_stream(indexed, nibbles).size();
        for (const encoder::finder_choice other : {encoder::finder_choice::suffix_tree, encoder::finder_choice::chains}) {
            const std::vector<encoder::token> found = encoder::optimal_parse(nibbles, other);
            require(found.size() == indexed.size() && encoder::write_stream(found, nibbles).size() == indexed_size,
                    "every finder gives streams of the same nibbles and tokens");
        }
    }
    return 0;
}
