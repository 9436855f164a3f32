// Writing a number in the count code, and the classes the encoder writes.
#pragma once

#include <cstdint>
#include <vector>

#include "codec/count_code.h"

namespace codec {

// Classes a caller may need: class 5 of every code reaches past the
// largest number an encodable input can produce (2 * ENCODE_LIMIT nibbles).
inline constexpr unsigned CODE_CLASSES = 6;

// Appends the code of `value` to `nibbles`. The first nibble is
// `tag | (first group << 1) | flag`, so `tag` is the token kind's bit 3 in a
// token nibble and 0 in a distance nibble.
void append_count(std::vector<std::uint8_t>& nibbles, count_code code, std::uint32_t value, std::uint8_t tag);

}  // namespace codec
