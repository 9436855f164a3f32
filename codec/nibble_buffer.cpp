#include "codec/nibble_buffer.h"

#include <algorithm>
#include <cstring>

namespace codec {

std::uint8_t in_buf[IN_CAPACITY];
std::uint8_t out_buf[NIBBLE_CAPACITY];
std::int32_t in_len;
std::int32_t out_len;

// Runs from the last byte down: the two entries written for byte i are at
// or above i, and every byte still to be split lies below i.
void split_nibbles(std::int32_t n)
{
    for (std::int32_t i = n - 1; i >= 0; --i) {
        const std::uint8_t b = in_buf[i];
        in_buf[2 * i + 1] = b & 0x0F;
        in_buf[2 * i] = b >> 4;
    }
    in_len = 2 * n;
}

// Runs from the first byte up: entry i is written only after entries 2i and
// 2i+1 have been read. For an odd count the last low nibble comes from
// entry out_len, which the decoder never wrote and so reads 0.
std::int32_t pack_nibbles()
{
    const std::int32_t m = out_len / 2 + out_len % 2;
    for (std::int32_t i = 0; i < m; ++i) {
        out_buf[i] = static_cast<std::uint8_t>((out_buf[2 * i] << 4) | (out_buf[2 * i + 1] & 0x0F));
    }
    return m;
}

void reset_buffers()
{
    // A run writes each buffer from entry 0 up without gaps, and never past
    // its count: clearing up to the count clears all it touched. The raw read
    // may have been left unsplit, so in_buf is cleared up to READ_LIMIT at least.
    std::memset(in_buf, 0, static_cast<std::size_t>(std::max(in_len, READ_LIMIT)));
    std::memset(out_buf, 0, static_cast<std::size_t>(out_len));
    in_len = 0;
    out_len = 0;
}

}  // namespace codec
