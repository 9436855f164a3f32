// Copies of nibble runs in fixed-size chunks, for the decoder's fast path.
// A chunked copy may write up to COPY_OVERSHOOT entries past the end of
// what it copies, and read as far past the end of its source: callers keep
// that much room at the end of both buffers and clear what the overshoot
// leaves behind.
#pragma once

#include <cstdint>

namespace codec {

inline constexpr std::int32_t CHUNK = 16;
inline constexpr std::int32_t COPY_OVERSHOOT = 2 * CHUNK;

// Copies `count` entries from `from` to `to`, in increasing order. The
// source may overlap the destination only from at least CHUNK entries
// before it, and then repeats itself as a copy one entry at a time would.
void copy_in_chunks(std::uint8_t* to, const std::uint8_t* from, std::int32_t count);

// Copies `length` entries to `to` from `distance` entries before it, as a
// copy one entry at a time in increasing order would, whatever the distance.
void copy_back_in_chunks(std::uint8_t* to, std::int32_t length, std::int32_t distance);

}  // namespace codec
