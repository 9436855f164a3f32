#include "encoder/nibble_string.h"

namespace encoder {

std::vector<std::uint8_t> to_nibbles(std::span<const std::uint8_t> bytes)
{
    std::vector<std::uint8_t> nibbles;
    nibbles.reserve(2 * bytes.size());
    for (const std::uint8_t b : bytes) {
        nibbles.push_back(static_cast<std::uint8_t>(b >> 4));
        nibbles.push_back(static_cast<std::uint8_t>(b & 0x0F));
    }
    return nibbles;
}

std::vector<std::uint8_t> to_bytes(std::span<const std::uint8_t> nibbles)
{
    std::vector<std::uint8_t> bytes((nibbles.size() + 1) / 2, 0);
    for (std::size_t i = 0; i < nibbles.size(); ++i) {
        bytes[i / 2] |= static_cast<std::uint8_t>(i % 2 == 0 ? nibbles[i] << 4 : nibbles[i]);
    }
    return bytes;
}

}  // namespace encoder
