/*
 * Judges a stream by two separate routes, from the findings a walk has gathered or by running the
 * decoder over the bytes.
 */
#include "listing/verdict.h"

#include <memory>

#include "codec/nibble_buffer.h"
#include "codec/read_limit.h"

namespace listing {

verdict verdict_of(const stream_walk& walk)
{
    bool warned = false;
    for (const finding& f : walk.findings) {
        // A refusal outranks a warning noted before it.
        if (is_refusal(f.kind)) {
            return verdict::refused;
        }
        // Trailing bytes alone leave the verdict at decodes.
        warned = warned || f.kind == finding_kind::cut_off || f.kind == finding_kind::no_end_marker;
    }
    return warned ? verdict::incomplete : verdict::decodes;
}

decoding decode_as_nibdec(std::span<const std::uint8_t> bytes)
{
    const auto buffers = std::make_unique<codec::nibble_buffers>();
    const codec::run run = codec::decode_bytes(*buffers, bytes.data(), bytes.size());
    const codec::input_read& read = run.read;
    if (run.status != codec::decode_status::ok) {
        return {run.status, verdict::refused, read, run.stream_end};
    }
    // An ok status also covers input that ran out without an end marker, so the stop position
    // decides.
    const bool end_marker = codec::ending_of(run.stream_end, read) == codec::stream_ending::end_marker;
    return {run.status, end_marker ? verdict::decodes : verdict::incomplete, read, run.stream_end};
}

}  // namespace listing
