// What nibdec says of a stream, in the words of its messages: why it
// refuses one, and what it warns of in one that it decodes. nibdump
// --check says the same.
#pragma once

#include <cstdint>
#include <string>

#include "codec/decoder.h"
#include "codec/read_limit.h"

namespace cli {

// The message of a refused stream, with its line break.
std::string refusal_message(codec::decode_status status);

// The warning, with its line break, of a stream that decoded and left the
// decoder at `stream_end` of `read`, where IN holds `rest` bytes past the
// read; empty for none. An empty IN holds no end marker either.
std::string warning_message(const codec::input_read& read, std::int32_t stream_end, std::int64_t rest);

}  // namespace cli
