// The decoder of nibdec_design_floor: nibdec with the decoding taken out,
// which bench/compare_process.sh times beside nibdec. It writes as many
// nibbles of out_buf as the stream decodes to, given in bytes by the
// environment variable NIBDEC_DECODED_BYTES, with a memset: every page,
// the split and the pack of a run stay, and only the tokens are gone.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "codec/decoder.h"
#include "codec/nibble_buffer.h"

namespace codec {

// The stream ends as one that ends at the end of the input.
decode_status decode_stream(nibble_buffers& buffers, quick_loop)
{
    const char* const decoded_bytes = std::getenv("NIBDEC_DECODED_BYTES");
    const long bytes = decoded_bytes != nullptr ? std::strtol(decoded_bytes, nullptr, 10) : 0;
    buffers.out_len = static_cast<std::int32_t>(std::clamp(2 * bytes, 0L, static_cast<long>(NIBBLE_CAPACITY)));
    std::memset(buffers.out_buf, 0, static_cast<std::size_t>(buffers.out_len));
    buffers.stream_end = buffers.in_len;
    return decode_status::ok;
}

}  // namespace codec
