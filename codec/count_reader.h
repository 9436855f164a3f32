// Reading the count code, which carries literal counts, match lengths and
// match distances, from the nibbles of in_buf.
//
// A number's code starts with a nibble whose bits `width`..1 are its first
// group and whose bit 0 is a continuation flag. While the last nibble read
// has the flag set, one more continuation nibble follows, with three more
// bits (bits 3..1) and a flag of its own. With k continuation nibbles the
// number is the value of its width + 3k bits plus base(k), where base(0) is
// the code's base and base(k+1) = base(k) + 2^width * 8^k.
#pragma once

#include <cstdint>

namespace codec {

// Reads the number whose code starts at in_buf[p] and moves p to the code's
// last nibble. Nibbles at or past in_len read 0, so a code cut off by the
// end of the input ends there. Value, base and step wrap around modulo 2^32
// and the sum is read as a signed 32-bit number, so a code of ten or more
// continuation nibbles may come out at 0 or below.
std::int32_t read_count(std::int32_t& p, unsigned width, std::uint32_t base);

}  // namespace codec
