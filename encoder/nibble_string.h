// Conversions between bytes and nibble strings held in memory of their
// own, one nibble (0..15) an entry, high nibble first: what the encoder
// works on, beside the decoder's in-place conversions of its fixed buffers.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace encoder {

// Two nibbles for each byte, the high one first.
std::vector<std::uint8_t> to_nibbles(std::span<const std::uint8_t> bytes);

// Two nibbles to a byte, the first in the high half; an odd last nibble
// gets a low nibble of 0.
std::vector<std::uint8_t> to_bytes(std::span<const std::uint8_t> nibbles);

}  // namespace encoder
