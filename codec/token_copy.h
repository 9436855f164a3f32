// The copies of a token's nibbles into out_buf that every loop of the
// decoder shares, checked against both buffer ends: in chunks where the
// token is far from them, exactly where it is near them. A chunked copy's
// overshoot lands past out_len: the next token overwrites it, and
// decode_stream clears what is left when it returns. Internal to the
// decoder.
//
// Each copy reads the counts once (read_once), checks its count against
// them, writes from the out_len it read and leaves that plus its count,
// within out_buf. So out_len never leaves out_buf, and the copies write
// only inside the buffers, even in buffers that two threads decode in at
// once, against the rule: the counts may then change between the copies,
// and the nibbles come out wrong. (Adding the count to out_len read again
// after the copy could add it to another thread's out_len, past the end of
// out_buf.)
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "codec/chunk_copy.h"
#include "codec/decode_status.h"
#include "codec/nibble_buffer.h"

namespace codec {

// Whether distance is in 1..decoded: one unsigned comparison, in which a
// distance of 0 or below wraps to above any count.
inline bool reaches_decoded_nibbles(std::int32_t distance, std::int32_t decoded)
{
    return static_cast<std::uint32_t>(distance) - 1 < static_cast<std::uint32_t>(decoded);
}

// Whether `count` more nibbles fit in out_buf after the `decoded` there.
inline bool fits_in_output(std::int32_t decoded, std::int32_t count)
{
    return count <= NIBBLE_CAPACITY - decoded;
}

// Whether `count` more nibbles, and the overshoot of a chunked copy, fit in
// out_buf after the `decoded` there.
inline bool far_from_output_end(std::int32_t decoded, std::int32_t count)
{
    return count <= NIBBLE_CAPACITY - COPY_OVERSHOOT - decoded;
}

// Whether in_buf[p, p + count), and what a chunked copy reads past it, lie
// before in_len.
inline bool far_from_input_end(std::int32_t in_len, std::int32_t p, std::int32_t count)
{
    return count <= in_len - COPY_OVERSHOOT - p;
}

// The literal nibbles lie in in_buf[p, p + count); those at or past in_len
// read 0. Input and output never overlap, so the run is one block copy:
// near the ends, one memcpy of the nibbles before in_len and one memset for
// those past it.
inline decode_status copy_literals(nibble_buffers& b, std::int32_t p, std::int32_t count)
{
    const std::int32_t in_len = read_once(b.in_len);
    const std::int32_t decoded = read_once(b.out_len);
    if (far_from_input_end(in_len, p, count) && far_from_output_end(decoded, count)) {
        copy_in_chunks(b.out_buf + decoded, b.in_buf + p, count);
    } else {
        if (!fits_in_output(decoded, count)) {
            return decode_status::output_overflow;
        }
        // A run that starts past in_len takes no nibble from in_buf, and p may
        // then lie past its end, where not even a pointer may be formed.
        const std::int32_t present = p < in_len ? std::min(count, in_len - p) : 0;
        if (present > 0) {
            std::memcpy(b.out_buf + decoded, b.in_buf + p, static_cast<std::size_t>(present));
        }
        std::memset(b.out_buf + decoded + present, 0, static_cast<std::size_t>(count - present));
    }
    b.out_len = decoded + count;
    return decode_status::ok;
}

// The nibbles come out as if copied one at a time in increasing order: when
// the distance is less than the length, the copy reads nibbles it has just
// written, so the last `distance` nibbles repeat over and over. Near the
// end of out_buf it copies one nibble at a time.
inline decode_status copy_match(nibble_buffers& b, std::int32_t length, std::int32_t distance)
{
    const std::int32_t decoded = read_once(b.out_len);
    if (!reaches_decoded_nibbles(distance, decoded)) {
        return decode_status::distance_out_of_range;
    }
    std::uint8_t* const to = b.out_buf + decoded;
    if (far_from_output_end(decoded, length)) {
        copy_back_in_chunks(to, length, distance);
    } else {
        if (!fits_in_output(decoded, length)) {
            return decode_status::output_overflow;
        }
        for (std::int32_t i = 0; i < length; ++i) {
            to[i] = to[i - distance];
        }
    }
    b.out_len = decoded + length;
    return decode_status::ok;
}

}  // namespace codec
