/*
 * Runs the stages in order: bytes become nibbles, a parse of them is written as a nibble stream,
 * and that is packed into bytes.
 */
#include "encoder/encoder.h"

#include <stdexcept>

#include "encoder/nibble_string.h"
#include "encoder/optimal_parse.h"
#include "encoder/stream_writer.h"

namespace encoder {

std::vector<std::uint8_t> encode_nibbles(std::span<const std::uint8_t> nibbles)
{
    // Two nibbles a byte: up to 131072 entries pass.
    if (nibbles.size() > 2 * ENCODE_LIMIT) {
        throw std::length_error("input over ENCODE_LIMIT");
    }
    return write_stream(optimal_parse(nibbles), nibbles);
}

std::vector<std::uint8_t> encode(std::span<const std::uint8_t> input)
{
    // Refused here, an oversized input is never unpacked.
    if (input.size() > ENCODE_LIMIT) {
        throw std::length_error("input over ENCODE_LIMIT");
    }
    return to_bytes(encode_nibbles(to_nibbles(input)));
}

}  // namespace encoder
