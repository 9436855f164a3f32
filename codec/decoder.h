// The stream decoder.
//
// A compressed stream is a sequence of tokens, each starting with a token
// nibble t:
//
//   0           end marker
//   1..7   0ccx literal run: a literal count, then that many literal nibbles
//   8..15  1ccx back-reference: a match length, then a match distance
//
// Each number is in the count code: a first group of w bits above bit 0 of
// the nibble that starts it (bits 2-1 of the token nibble, w = 2, for the
// literal count and the match length; bits 3-1 of the distance nibble,
// w = 3, for the match distance), then one continuation nibble of three
// more bits (bits 3-1) for as long as bit 0 of the last nibble read is set.
// With k continuation nibbles the number is the value of its w + 3k bits
// plus base(k), where base(0) is 0 for the literal count and 1 for the
// other two, and base(k+1) = base(k) + 2^w * 8^k: every number has exactly
// one code.
#pragma once

#include <cstdint>

#include "codec/decode_status.h"
#include "codec/nibble_buffer.h"

namespace codec {

// The decoder's quick loop, which decodes the tokens far from both buffer
// ends, comes in two builds: the portable one, and in an x86-64 build with
// NIBDEC_X86_EXTENSIONS one compiled for BMI2, which runs where the
// processor has a fast pext. There, where the processor also has AVX2 and
// MOVBE, the window loop runs before it, and takes the tokens that the
// quick loop would, a window of them at a time. All decode alike; the
// tests and the fuzz targets run each in turn.
enum class quick_loop {
    window,  // the window loop, then the BMI2 quick loop: what decode_stream runs unless told otherwise
    bmi2,    // the BMI2 quick loop without the window loop
    portable,
};

// Decodes in_buf[0, in_len) and appends the decoded nibbles to `out_buf`,
// advancing `out_len`, with the quick loop chosen; where the processor
// lacks what that loop needs, the next in the list above runs instead. A
// refused stream stops at the token that broke it; what was decoded before
// it stays in out_buf[0, out_len). Sets `stream_end` to where it left the
// read position: at the end marker, or, for a stream that has none, where
// its last token ended, which is in_len, or past in_len when the end of the
// input cut that token off. On a refusal stream_end means nothing.
//
// What it needs of the buffers, as split_nibbles leaves them in fresh ones
// or in ones that reset_buffers has cleared:
// - 0 <= in_len <= IN_CAPACITY, and the IN_OVERREAD entries after it,
//   in_buf[in_len] and in_buf[in_len + 1], read 0. It reads no further
//   past in_len: the codes of a token cut off by the end of the input end
//   at in_len at the latest, and its distance nibble lies at most one
//   further. So it never checks where in_len is while it reads a code.
// - 0 <= out_len <= NIBBLE_CAPACITY, and out_buf[0, out_len) holds the
//   nibbles decoded before, which back-references may reach. The entries
//   from out_len on may hold anything, what an earlier run left among
//   them: each token's nibbles come only from in_buf and from nibbles
//   already decoded. A quick or chunked copy may read entries past those,
//   but what it takes from there it puts only where a later copy, or the
//   clearing below, overwrites it.
//
// Its copies write up to COPY_OVERSHOOT entries (codec/chunk_copy.h) past
// the new out_len, and nothing further. Before it returns it sets those
// entries, out_buf[out_len, out_len + COPY_OVERSHOOT) as far as out_buf
// goes, to 0: pack_nibbles takes entry out_len as the low nibble of an odd
// count's last byte, and buffers that were 0 from out_len on are so again.
decode_status decode_stream(nibble_buffers& buffers, quick_loop loop = quick_loop::window);

// Whether the BMI2 quick loop runs here.
bool has_bmi2_quick_loop();

// Whether quick_loop::window has the window loop here.
bool has_window_loop();

}  // namespace codec
