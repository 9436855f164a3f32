// nib_stream_info: what nib_decode would make of a stream, without a
// destination: the decoded size, the bytes it occupies and how it ends.
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "codec/decoder.h"
#include "codec/nibble_buffer.h"
#include "codec/read_limit.h"
#include "lib/api.h"
#include "lib/status_of.h"

namespace {

nib_stream_end end_of(std::int32_t stream_end, const codec::input_read& read)
{
    switch (codec::ending_of(stream_end, read)) {
    case codec::stream_ending::end_marker:
        return NIB_END_MARKER;
    case codec::stream_ending::end_of_input:
        return NIB_END_AT_TOKEN;
    case codec::stream_ending::inside_token:
        break;
    }
    return NIB_END_INSIDE_TOKEN;
}

}  // namespace

nib_status nib_stream_info(const void* src, size_t src_len, nib_stream_facts* facts)
{
    if (facts != nullptr) {
        *facts = nib_stream_facts{};
    }
    if (facts == nullptr || (src == nullptr && src_len != 0)) {
        return NIB_INVALID_ARGUMENT;
    }
    // The decoder itself, in buffers of the call's own: its results are
    // nib_decode's by construction.
    const std::unique_ptr<codec::nibble_buffers> buffers(new (std::nothrow) codec::nibble_buffers);
    if (buffers == nullptr) {
        return NIB_OUT_OF_MEMORY;
    }
    const codec::run run = codec::decode_bytes(*buffers, static_cast<const std::uint8_t*>(src), src_len);
    const nib_status status = lib::status_of(run.status);
    if (status == NIB_NO_END_MARKER) {
        facts->end = NIB_END_READ_LIMIT;
    }
    if (status != NIB_OK) {
        return status;
    }
    const auto used = static_cast<size_t>(run.bytes_used());
    facts->decoded_size = (static_cast<size_t>(buffers->out_len) + 1) / 2;
    facts->stream_size = used;
    facts->trailing_size = src_len - used;
    facts->end = end_of(run.stream_end, run.read);
    return NIB_OK;
}
