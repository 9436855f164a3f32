#include "cli/round_trip.h"

#include <algorithm>
#include <cstring>

#include "codec/decoder.h"
#include "codec/nibble_buffer.h"

namespace cli {

bool decodes_back_to(std::span<const std::uint8_t> stream, std::span<const std::uint8_t> input)
{
    if (stream.size() > static_cast<std::size_t>(codec::READ_LIMIT)) {
        return false;
    }
    codec::reset_buffers();
    std::copy(stream.begin(), stream.end(), codec::in_buf);
    codec::split_nibbles(static_cast<std::int32_t>(stream.size()));
    if (codec::decode_stream() != codec::decode_status::ok || codec::stream_end >= codec::in_len) {
        return false;
    }
    const auto m = static_cast<std::size_t>(codec::pack_nibbles());
    return std::equal(input.begin(), input.end(), codec::out_buf, codec::out_buf + m);
}

}  // namespace cli
