/*
 * Splits bytes into nibbles and packs them back; an odd-length string returns from the round trip
 * one nibble longer.
 */
#include "encoder/nibble_string.h"

namespace encoder {

std::vector<std::uint8_t> to_nibbles(std::span<const std::uint8_t> bytes)
{
    std::vector<std::uint8_t> nibbles(2 * bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        nibbles[2 * i] = static_cast<std::uint8_t>(bytes[i] >> 4);
        nibbles[2 * i + 1] = static_cast<std::uint8_t>(bytes[i] & 0x0F);
    }
    return nibbles;
}

std::vector<std::uint8_t> to_bytes(std::span<const std::uint8_t> nibbles)
{
    // Rounded up: 5 nibbles take 3 bytes, the loop filling 2.
    std::vector<std::uint8_t> bytes((nibbles.size() + 1) / 2);
    for (std::size_t i = 0; i < nibbles.size() / 2; ++i) {
        // Entries must be at most 15, or the second spills into the first's half.
        bytes[i] = static_cast<std::uint8_t>(nibbles[2 * i] << 4 | nibbles[2 * i + 1]);
    }
    if (nibbles.size() % 2 != 0) {
        bytes.back() = static_cast<std::uint8_t>(nibbles.back() << 4);
    }
    return bytes;
}

}  // namespace encoder
