#include "listing/verdict.h"

#include <memory>

#include "codec/nibble_buffer.h"
#include "codec/read_limit.h"

namespace listing {

verdict verdict_of(const stream_walk& walk)
{
    bool warned = false;
    for (const finding& f : walk.findings) {
        if (is_refusal(f.kind)) {
            return verdict::refused;
        }
        warned = warned || f.kind == finding_kind::cut_off || f.kind == finding_kind::no_end_marker;
    }
    return warned ? verdict::incomplete : verdict::decodes;
}

decoding decode_as_nibdec(std::span<const std::uint8_t> bytes)
{
    const auto buffers = std::make_unique<codec::nibble_buffers>();
    const codec::input_read read = codec::copy_into_in_buf(*buffers, bytes.data(), bytes.size());
    const codec::decode_status status = codec::decode_read(*buffers, read);
    if (status != codec::decode_status::ok) {
        return {status, verdict::refused, read, buffers->stream_end};
    }
    // A stream that nibdec decodes while IN goes on past the read ended at
    // an end marker: within the read, or just past it.
    const bool end_marker = buffers->stream_end < 2 * read.bytes || read.goes_on;
    return {status, end_marker ? verdict::decodes : verdict::incomplete, read, buffers->stream_end};
}

}  // namespace listing
