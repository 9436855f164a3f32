// The parse of a nibble string into the stream of fewest nibbles, and among
// those the one of fewest tokens.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "encoder/token.h"

namespace encoder {

// The tokens in order. `nibbles` holds at most 2 * ENCODE_LIMIT nibbles.
std::vector<token> optimal_parse(std::span<const std::uint8_t> nibbles);

}  // namespace encoder
