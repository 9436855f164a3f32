// A decoder written straight from the stream format, one nibble at a time,
// with no buffers of fixed size and no speed-ups: the yardstick that the
// real decoder is checked against.
#pragma once

#include <cstdint>
#include <vector>

namespace reference {

// How a decoding ends. The reference reads no more than it is given, so
// that it never finds a stream longer than a read.
enum class status {
    ok,                     // decoded to an end marker or to the end of the stream
    distance_out_of_range,  // a back-reference reaches outside the decoded nibbles
    output_overflow,        // more nibbles than the capacity
};

struct result {
    reference::status status;
    std::vector<std::uint8_t> nibbles;  // decoded so far; all of it when status is ok
    // For a decoded stream, where it ended: the position of the end marker,
    // or where the last token ended, which is the stream's nibble count or
    // past it for a token cut off by the end.
    std::int64_t end;
};

// Decodes the stream held in `stream` (bytes, high nibble first) to nibbles.
// Refuses a back-reference outside the decoded nibbles and any output past
// `capacity` nibbles, as the real decoder does.
result decode(const std::vector<std::uint8_t>& stream, std::int64_t capacity = 0x20000);

// Decodes the stream of nibbles `stream`, one an entry, after the nibbles
// `decoded`, as the decoder does when out_len starts above 0: its result
// holds those nibbles first, and back-references may reach into them.
result decode_nibbles_after(const std::vector<std::uint8_t>& decoded, const std::vector<std::uint8_t>& stream,
                            std::int64_t capacity = 0x20000);

}  // namespace reference
