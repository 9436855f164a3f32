/*
 * Splits bytes into nibbles, high one first, has them parsed into tokens and written as a stream,
 * and packs the stream's nibbles two to a byte.
 */
#include "codec/encoder.h"

#include <stdexcept>

#include "codec/optimal_parse.h"
#include "codec/stream_writer.h"

namespace codec {

std::vector<std::uint8_t> encode_nibbles(std::span<const std::uint8_t> nibbles)
{
    // ENCODE_LIMIT counts bytes, and a byte is two nibbles, hence the factor 2.
    if (nibbles.size() > 2 * ENCODE_LIMIT) {
        throw std::length_error("input over ENCODE_LIMIT");
    }
    return write_stream(optimal_parse(nibbles), nibbles);
}

std::vector<std::uint8_t> encode(std::span<const std::uint8_t> input)
{
    if (input.size() > ENCODE_LIMIT) {
        throw std::length_error("input over ENCODE_LIMIT");
    }
    std::vector<std::uint8_t> nibbles;
    nibbles.reserve(2 * input.size());
    for (const std::uint8_t b : input) {
        nibbles.push_back(static_cast<std::uint8_t>(b >> 4));
        nibbles.push_back(static_cast<std::uint8_t>(b & 0x0F));
    }
    const std::vector<std::uint8_t> stream = encode_nibbles(nibbles);
    // Rounds up for an odd count: 5 stream nibbles take 3 bytes, and the zero fill leaves the last
    // low nibble 0.
    std::vector<std::uint8_t> packed((stream.size() + 1) / 2, 0);
    for (std::size_t i = 0; i < stream.size(); ++i) {
        packed[i / 2] |= static_cast<std::uint8_t>(i % 2 == 0 ? stream[i] << 4 : stream[i]);
    }
    return packed;
}

}  // namespace codec
