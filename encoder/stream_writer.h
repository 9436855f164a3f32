// Writes a parse out as a compressed stream.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "encoder/token.h"

namespace encoder {

// The stream's nibbles: each token's code, then the end marker. Literal
// runs take their nibbles from `input`.
std::vector<std::uint8_t> write_stream(std::span<const token> tokens, std::span<const std::uint8_t> input);

}  // namespace encoder
