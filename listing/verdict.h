// What nibdec makes of a stream, as `nibdump --check` reports it and the
// listing's summary says it.
#pragma once

#include <cstdint>
#include <span>

#include "codec/decoder.h"
#include "codec/read_limit.h"
#include "listing/stream_walk.h"

namespace listing {

enum class verdict : std::uint8_t {
    decodes,     // ends with an end marker within IN, and nibdec decodes it
    refused,     // nibdec refuses it
    incomplete,  // nibdec decodes it, but it has no end marker or runs past the end of IN
};

// The verdict that the walk's findings give.
verdict verdict_of(const stream_walk& walk);

// What nibdec's own decoder does with the stream in `bytes` (IN from the
// stream's start on, all of it or its first READ_LIMIT + 1 bytes at
// least): it reads as nibdec reads, decodes, and applies the read limit.
struct decoding {
    codec::decode_status status;
    verdict v;
    codec::input_read read;  // what nibdec read of the stream
    std::int32_t stream_end;  // where the decoder left the stream: codec/decoder.h
};

decoding decode_as_nibdec(std::span<const std::uint8_t> bytes);

}  // namespace listing
