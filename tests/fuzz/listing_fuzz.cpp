// Lists arbitrary bytes as a stream, with and without the code nibbles,
// and requires that reading each listing back gives the bytes again, and
// that what the listing says of the stream is what the decoder does with
// it. An input whose first byte has its low three bits set is also put at
// the end of a read of READ_LIMIT bytes (tests/filled_read.h), with up to
// three of its bytes after the read, so that the stream meets the read
// limit. Such an input takes a hundred times longer than a short one: one
// input in eight is enough for the few branches of the limit. The library
// decodes each stream too: its src_used is the listing's stream_bytes.
#include <algorithm>

#include "codec/nibble_buffer.h"
#include "codec/read_limit.h"
#include "listing/listing_reader.h"
#include "listing/listing_writer.h"
#include "listing/stream_walk.h"
#include "listing/verdict.h"
#include "nibdec.h"
#include "tests/codec_run.h"
#include "tests/filled_read.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using fuzz_support::require;
using testing_support::bytes;

void check_round_trip(const listing::stream_walk& walk, const bytes& stream, bool codes)
{
    std::string text;
    listing::write_listing(walk, listing::verdict_of(walk), {codes, false, 0}, text);
    const listing::assembly assembled = listing::assemble(text);
    require(assembled.ok(), "the listing reads back without a fault");
    require(assembled.bytes == stream, "the listing reads back to the stream's bytes");
}

// The first refusal of the walk, as the decoder's status.
codec::decode_status walk_status(const listing::stream_walk& walk)
{
    for (const listing::finding& f : walk.findings) {
        switch (f.kind) {
        case listing::finding_kind::distance_out_of_range:
            return codec::decode_status::distance_out_of_range;
        case listing::finding_kind::output_overflow:
            return codec::decode_status::output_overflow;
        case listing::finding_kind::no_end_marker_in_read:
            return codec::decode_status::no_end_marker;
        case listing::finding_kind::cut_off:
        case listing::finding_kind::no_end_marker:
        case listing::finding_kind::trailing_bytes:
            break;
        }
    }
    return codec::decode_status::ok;
}

void check_against_the_decoder(const listing::stream_walk& walk, const bytes& stream)
{
    const listing::decoding nibdec = listing::decode_as_nibdec(stream);
    require(listing::verdict_of(walk) == nibdec.v, "the walk's verdict is nibdec's");
    require(walk_status(walk) == nibdec.status, "the walk refuses what the decoder refuses, for the same fault");
    if (nibdec.status != codec::decode_status::ok) {
        return;
    }
    const auto buffers = testing_support::fresh_buffers();
    const codec::input_read read = codec::copy_into_in_buf(*buffers, stream.data(), stream.size());
    require(codec::decode_read(*buffers, read) == codec::decode_status::ok, "the decoder decodes it again");
    require(walk.decoded == buffers->out_len, "the walk's output position ends at the decoder's out_len");
    const std::int64_t end = walk.has_end_marker ? walk.tokens.back().start : walk.read_nibbles + walk.missing;
    require(end == buffers->stream_end, "the stream ends where the decoder's read position ends");
    require(walk.stream_bytes == codec::stream_bytes(buffers->stream_end, read),
            "the stream occupies the bytes that the codec says");
}

// The library decodes what nibdec decodes, and its src_used is the count
// of bytes the stream occupies that the listing gives.
void check_against_the_library(const listing::stream_walk& walk, const bytes& stream)
{
    static bytes output(static_cast<std::size_t>(codec::NIBBLE_CAPACITY / 2));
    std::size_t decoded = 0;
    std::size_t used = 0;
    const nib_status status =
        nib_decode(nullptr, stream.data(), stream.size(), output.data(), output.size(), &decoded, &used);
    require((status == NIB_OK) == (listing::verdict_of(walk) != listing::verdict::refused),
            "the library refuses what the listing says nibdec refuses");
    require(status != NIB_OK || static_cast<std::int64_t>(used) == walk.stream_bytes,
            "the library's src_used is the listing's stream_bytes");
}

void check_listing(const bytes& stream)
{
    const listing::stream_walk walk = listing::walk_stream(stream);
    check_against_the_decoder(walk, stream);
    check_against_the_library(walk, stream);
    check_round_trip(walk, stream, false);
    check_round_trip(walk, stream, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const bytes input(data, data + size);
    check_listing(input);
    if (size > 0 && (data[0] & 7) == 7) {
        const std::size_t past = std::min<std::size_t>((data[0] >> 3) & 3, size - 1);
        const std::size_t tail = std::min<std::size_t>(size - 1 - past, codec::READ_LIMIT - 6);
        bytes stream = testing_support::filled_read_ending_in({data + 1 + past, tail});
        stream.insert(stream.end(), data + 1, data + 1 + past);
        check_listing(stream);
    }
    return 0;
}
