// Runs the codec over a whole input as the program does: the raw bytes go
// into in_buf, then split, decode and pack.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codec/decoder.h"

namespace testing_support {

using bytes = std::vector<std::uint8_t>;

struct decoded {
    codec::decode_status status;
    bytes output;  // the packed output bytes; empty for a refused stream
};

// Puts `input` (at most READ_LIMIT bytes) into in_buf, splits and decodes
// it, starting from zero-filled buffers as a fresh process does. The
// decoded nibbles are left in out_buf[0, out_len).
codec::decode_status split_and_decode(const bytes& input);

// split_and_decode, then the packing.
decoded decode_bytes(const bytes& input);

// "4A BE 20" -> {0x4A, 0xBE, 0x20}; blanks are ignored.
bytes from_hex(const std::string& hex);

// {0x4A, 0xBE} -> "4A BE"
std::string to_hex(const bytes& data);

}  // namespace testing_support
