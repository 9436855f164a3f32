#include "cli/round_trip.h"

#include <algorithm>
#include <memory>

#include "codec/decoder.h"
#include "codec/read_limit.h"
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
    // Decoded as nibdec decodes it, and ended by its end marker.
    const codec::run run = codec::decode_bytes(buffers, stream.data(), stream.size());
    if (run.status != codec::decode_status::ok || run.stream_end >= 2 * run.read.bytes) {
        return false;
    }
    const auto m = static_cast<std::size_t>(codec::pack_nibbles(buffers));
    return std::equal(input.begin(), input.end(), buffers.out_buf, buffers.out_buf + m);
}

}  // namespace cli
