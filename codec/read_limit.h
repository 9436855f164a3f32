// One read of the input, and what the read limit means for the stream in
// it. A run reads at most READ_LIMIT bytes, and one more to see whether the
// input goes on. A stream whose end marker is not among them is refused,
// rather than decoded to a part of it; a stream without an end marker that
// ends with the input is decoded.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/decoder.h"
#include "codec/nibble_buffer.h"

namespace codec {

// What one read brought into in_buf: its first `bytes` entries, at most
// READ_LIMIT, and whether the input went on past them, with the byte that
// follows them. The stream may end exactly at the limit, with its end
// marker in that byte.
struct input_read {
    std::int32_t bytes;
    bool goes_on;
    std::uint8_t next_byte;  // 0 where the input does not go on
};

// The read of `bytes_read` bytes (at most READ_LIMIT + 1) into in_buf, as
// a read of READ_LIMIT + 1 bytes at most leaves it.
input_read read_in_buf(const nibble_buffers& buffers, std::size_t bytes_read);

// Copies the first READ_LIMIT + 1 bytes of src[0, size) at most into
// in_buf, as such a read would.
input_read copy_into_in_buf(nibble_buffers& buffers, const std::uint8_t* src, std::size_t size);

// Whether a stream that the decoder left at `stream_end` ended within the
// read: at an end marker, at the end of an input that ends there, or at
// the limit when the nibble after it, the high one of the next byte, is an
// end marker. Otherwise the stream went on past the read, and what was
// read would decode to a part of it.
bool ends_within_the_read(std::int32_t stream_end, const input_read& read);

// How a stream that decoded, left at `stream_end` of `read`, ends: at its
// end marker (at the limit, the end marker may be the high nibble of the
// byte past the read), at the end of the input after a whole token, or
// inside a token that the end of the input cut off.
enum class stream_ending : std::uint8_t { end_marker, end_of_input, inside_token };
stream_ending ending_of(std::int32_t stream_end, const input_read& read);

// The bytes of the input that a stream left at `stream_end` occupies:
// through the byte that holds its end marker, or all that was read where
// it ends without one.
std::int32_t stream_bytes(std::int32_t stream_end, const input_read& read);

// Splits the read and decodes it, as one run does: decode_stream, then
// no_end_marker for a stream that does not end within the read.
decode_status decode_read(nibble_buffers& buffers, const input_read& read, quick_loop loop = quick_loop::window);

// What one run made of its input: how it ended, what it read, and where
// the decoder left the stream (meaningless on a refusal). The decoded
// nibbles are in out_buf[0, out_len).
struct run {
    decode_status status;
    input_read read;
    std::int32_t stream_end;

    // The bytes of the input that the stream occupies: codec::stream_bytes.
    std::int32_t bytes_used() const { return stream_bytes(stream_end, read); }
};

// The one way into the decoder: a run over the `bytes_read` bytes (at most
// READ_LIMIT + 1) that a read has just put into in_buf, in buffers that may
// hold anything else, what an earlier run left or what fresh memory held.
// It sets them up as decode_stream needs them, then splits, decodes and
// applies the read limit, as nibdec does.
run decode_in_buf(nibble_buffers& buffers, std::size_t bytes_read, quick_loop loop = quick_loop::window);

// The same over src[0, size), which must not overlap the buffers: its
// first READ_LIMIT bytes at most are split into in_buf, and the byte after
// them read to see whether the input goes on.
run decode_bytes(nibble_buffers& buffers, const std::uint8_t* src, std::size_t size,
                 quick_loop loop = quick_loop::window);

}  // namespace codec
