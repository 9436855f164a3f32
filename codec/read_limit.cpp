#include "codec/read_limit.h"

#include <algorithm>
#include <cstring>

namespace codec {
namespace {

// The read of `bytes_read` bytes (at most READ_LIMIT + 1) at `bytes`.
input_read read_of(const std::uint8_t* bytes, std::size_t bytes_read)
{
    const bool goes_on = bytes_read > static_cast<std::size_t>(READ_LIMIT);
    return {goes_on ? READ_LIMIT : static_cast<std::int32_t>(bytes_read), goes_on,
            goes_on ? bytes[READ_LIMIT] : std::uint8_t{0}};
}

// What decode_stream needs of the buffers (codec/decoder.h) besides the
// split: counts at 0, and the IN_OVERREAD entries after the split nibbles
// at 0.
void prepare_buffers(nibble_buffers& buffers, const input_read& read)
{
    buffers.in_len = 0;
    buffers.out_len = 0;
    buffers.stream_end = 0;
    std::memset(buffers.in_buf + 2 * read.bytes, 0, IN_OVERREAD);
}

// decode_read after the split.
decode_status decode_split(nibble_buffers& buffers, const input_read& read, quick_loop loop)
{
    const decode_status status = decode_stream(buffers, loop);
    if (status == decode_status::ok && !ends_within_the_read(buffers.stream_end, read)) {
        return decode_status::no_end_marker;
    }
    return status;
}

}  // namespace

input_read read_in_buf(const nibble_buffers& buffers, std::size_t bytes_read)
{
    return read_of(buffers.in_buf, bytes_read);
}

input_read copy_into_in_buf(nibble_buffers& buffers, const std::uint8_t* src, std::size_t size)
{
    const std::size_t n = std::min(size, static_cast<std::size_t>(READ_LIMIT) + 1);
    if (n > 0) {
        std::memcpy(buffers.in_buf, src, n);
    }
    return read_in_buf(buffers, n);
}

bool ends_within_the_read(std::int32_t stream_end, const input_read& read)
{
    const std::int32_t in_len = 2 * read.bytes;
    // A position past in_len means the read cut a token off, so next_byte cannot end the stream.
    return !read.goes_on || stream_end < in_len || (stream_end == in_len && (read.next_byte >> 4) == 0);
}

stream_ending ending_of(std::int32_t stream_end, const input_read& read)
{
    const std::int32_t in_len = 2 * read.bytes;
    if (stream_end > in_len) {
        return stream_ending::inside_token;
    }
    return stream_end < in_len || read.goes_on ? stream_ending::end_marker : stream_ending::end_of_input;
}

std::int32_t stream_bytes(std::int32_t stream_end, const input_read& read)
{
    const std::int32_t in_len = 2 * read.bytes;
    // An end marker at nibble 4 or 5 lies in byte 2, so the stream takes 3 bytes.
    if (stream_end < in_len) {
        return stream_end / 2 + 1;
    }
    if (read.goes_on && stream_end == in_len && (read.next_byte >> 4) == 0) {
        return read.bytes + 1;  // the end marker in the byte past the limit
    }
    return read.bytes;
}

run decode_in_buf(nibble_buffers& buffers, std::size_t bytes_read, quick_loop loop)
{
    const input_read read = read_in_buf(buffers, bytes_read);
    prepare_buffers(buffers, read);
    const decode_status status = decode_read(buffers, read, loop);
    return {status, read, buffers.stream_end};
}

// The bytes are split straight from src, in one pass, rather than copied
// into in_buf and split there; src may be null where size is 0.
run decode_bytes(nibble_buffers& buffers, const std::uint8_t* src, std::size_t size, quick_loop loop)
{
    const std::size_t n = std::min(size, static_cast<std::size_t>(READ_LIMIT) + 1);
    const input_read read = read_of(src, n);
    prepare_buffers(buffers, read);
    if (read.bytes > 0) {
        split_nibbles_from(buffers, src, read.bytes);
    }
    const decode_status status = decode_split(buffers, read, loop);
    return {status, read, buffers.stream_end};
}

decode_status decode_read(nibble_buffers& buffers, const input_read& read, quick_loop loop)
{
    split_nibbles(buffers, read.bytes);
    return decode_split(buffers, read, loop);
}

}  // namespace codec
