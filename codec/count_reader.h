// Reading one number of the count code nibble by nibble, as the decoder's
// careful loop does for the tokens the quick loops hand it, and as a token
// listing walks a stream.
#pragma once

#include <cstdint>

#include "codec/count_code.h"

namespace codec {

// Reads one number of the count code from `nibbles`, one nibble an entry.
// On entry p is at the nibble that starts the code, whose bits
// code.width..1 are the first group; on return p is at the code's last
// nibble. `base` and `class_size` are the first number and the size of the
// class of a code as long as what has been read. Value, base and class
// size wrap around modulo 2^32, and the sum is read as a signed 32-bit
// number, so a code of ten or more continuation nibbles may come out at 0
// or below. It reads until a nibble with bit 0 clear: the caller makes
// sure there is one (the decoder's in_buf reads 0 past in_len).
inline std::int32_t read_count(const std::uint8_t* nibbles, std::int32_t& p, count_code code)
{
    std::uint32_t nibble = nibbles[p];
    std::uint32_t value = (nibble >> 1) & ((1U << code.width) - 1);
    std::uint32_t base = code.base;
    std::uint32_t class_size = 1U << code.width;
    while ((nibble & 1) != 0) {
        base += class_size;
        class_size *= 8;
        nibble = nibbles[++p];
        value = value * 8 + (nibble >> 1);
    }
    return static_cast<std::int32_t>(value + base);
}

}  // namespace codec
