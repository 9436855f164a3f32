/*
 * Writes tokens through the encoder's own count writer; the append functions extend the caller's
 * nibbles, and the other two call them on an empty vector to return one token.
 */
#include "tests/stream_tokens.h"

#include "codec/count_code.h"
#include "encoder/count_writer.h"

namespace testing_support {

void append_literal_run(bytes& nibbles, const bytes& literals)
{
    encoder::append_count(nibbles, codec::literal_count_code, static_cast<std::uint32_t>(literals.size()), 0);
    // Entries are copied unmasked, so each must already be 0 to 15.
    nibbles.insert(nibbles.end(), literals.begin(), literals.end());
}

void append_back_reference(bytes& nibbles, std::uint32_t length, std::uint32_t distance)
{
    encoder::append_count(nibbles, codec::match_length_code, length, 8);
    encoder::append_count(nibbles, codec::match_distance_code, distance, 0);
}

bytes literal_run(std::uint32_t count)
{
    bytes literals;
    for (std::uint32_t i = 0; i < count; ++i) {
        // As 5 is odd, all 16 values come up before one repeats: 1, 6, 11, 0, 5 and so on.
        literals.push_back(static_cast<std::uint8_t>((5 * i + 1) % 16));
    }
    bytes nibbles;
    append_literal_run(nibbles, literals);
    return nibbles;
}

bytes back_reference(std::uint32_t length, std::uint32_t distance)
{
    bytes nibbles;
    append_back_reference(nibbles, length, distance);
    return nibbles;
}

}  // namespace testing_support
