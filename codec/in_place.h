// The in-place layout of the portable decoder (portable/nibdec_packed.h):
// a stream of len bytes in the last len bytes of a buffer of size + margin
// bytes, size the bytes it decodes to, decoded into the start of the same
// buffer. The output trails the stream's read; the decoder stops writing
// where the output comes to a byte that still holds a nibble to be read,
// and refuses the call. The margin of a stream is the smallest that keeps
// the output behind the read all the way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/decoder.h"

namespace codec {

struct in_place_margin {
    decode_status status;  // as nibdec decodes the stream: read limit and end rule included
    std::size_t margin;    // for status ok; 0 otherwise
};

// The margin of the stream in src[0, src_len) laid out with all of its
// src_len bytes at the end of the buffer. With it the portable decoder
// decodes in place as it decodes elsewhere; with a byte less it refuses
// (NIB_MARGIN_TOO_SMALL), or, where the margin is 0 and so the buffer holds
// no more than the output, finds dst too small.
//
// The decoder writes a decoded nibble o at byte o / 2 of the buffer, whose
// stream starts at byte lead = size + margin - len. When o starts a byte
// (o even), the next nibble i of the stream to read lies in byte
// lead + i / 2, and the byte o / 2 must come before it wherever that byte
// is one the decoder will still read: i / 2 below the read, the first
// min(len, READ_LIMIT) bytes. (Past the read nothing is left to protect.)
// So lead must exceed o / 2 - i / 2 at every such write; the output only
// starts one byte at a time, and so meets the first byte it may not
// overwrite before any further one.
in_place_margin margin_of(const std::uint8_t* src, std::size_t src_len);

}  // namespace codec
