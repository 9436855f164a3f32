#include "cli/round_trip.h"

#include <algorithm>
#include <memory>

#include "codec/decoder.h"
#include "codec/nibble_buffer.h"

namespace cli {

bool decodes_back_to(std::span<const std::uint8_t> stream, std::span<const std::uint8_t> input)
{
    if (stream.size() > static_cast<std::size_t>(codec::READ_LIMIT)) {
        return false;
    }
    // From the heap, which holds the encoder's memory, freed and still
    // mapped: a static one's pages would each fault in as the check first
    // wrote them, about a hundred of them for a large stream.
    const auto fresh = std::make_unique<codec::nibble_buffers>();
    codec::nibble_buffers& buffers = *fresh;
    std::copy(stream.begin(), stream.end(), buffers.in_buf);
    codec::split_nibbles(buffers, static_cast<std::int32_t>(stream.size()));
    if (codec::decode_stream(buffers) != codec::decode_status::ok || buffers.stream_end >= buffers.in_len) {
        return false;
    }
    const auto m = static_cast<std::size_t>(codec::pack_nibbles(buffers));
    return std::equal(input.begin(), input.end(), buffers.out_buf, buffers.out_buf + m);
}

}  // namespace cli
