// Copies of nibble runs in fixed-size chunks, for the tokens that the
// decoder's loops find far from the buffer ends. A chunked copy may write
// up to COPY_OVERSHOOT entries past the end of what it copies. It may read
// as far past the end of its source. Callers keep that much room at the end
// of both buffers and clear what the overshoot leaves behind. The copies
// are inline: most are a store or two, which a call would cost more than.
#pragma once

#include <cstdint>
#include <cstring>

namespace codec {

inline constexpr std::int32_t CHUNK = 16;

// What one move_two_chunks copies, reads and writes.
inline constexpr std::int32_t TWO_CHUNKS = 2 * CHUNK;

// Room for what a chunked copy of `count` entries (count >= 1) writes past
// the end of what it copies, and reads past the end of its source: every
// copy below moves at least TWO_CHUNKS entries, and more only a whole chunk
// at a time, so it ends at most TWO_CHUNKS - 1 entries past the count.
inline constexpr std::int32_t COPY_OVERSHOOT = TWO_CHUNKS;

// Copies `count` entries from `from` to `to`, in increasing order. The
// source may overlap the destination only from at least CHUNK entries
// before it, and then repeats itself as a copy one entry at a time would.
// Most runs are at most two chunks long: those two are copied whatever the
// count, which spares a branch on it.
inline void copy_in_chunks(std::uint8_t* to, const std::uint8_t* from, std::int32_t count)
{
    std::memcpy(to, from, CHUNK);
    std::memcpy(to + CHUNK, from + CHUNK, CHUNK);
    for (std::int32_t i = 2 * CHUNK; i < count; i += CHUNK) {
        std::memcpy(to + i, from + i, CHUNK);
    }
}

// Copies 2 * CHUNK entries from `from` to `to` through a temporary, so that
// the source may lie any distance before the destination: the entries
// copied from before `to` come out right, the rest may not (callers
// overwrite them). Both chunks are loaded before either is stored: a
// source less than 2 * CHUNK entries back would otherwise have its second
// load overlap the first store in part, which the processor cannot forward
// and waits on until the store has reached the cache. The compiler keeps
// the temporary in registers.
inline void move_two_chunks(std::uint8_t* to, const std::uint8_t* from)
{
    std::uint8_t chunks[TWO_CHUNKS];
    std::memcpy(chunks, from, TWO_CHUNKS);
    std::memcpy(to, chunks, TWO_CHUNKS);
}

// Stores the first 2 * CHUNK entries at `from` over and over, from `to` up
// to `end`. They must repeat with the given period, and `from` and `to` be
// a whole number of periods apart: each store then goes a whole number of
// periods further on. Only stores, so the processor never waits for a load
// of what it has just stored.
inline void repeat_pattern(std::uint8_t* to, const std::uint8_t* end, const std::uint8_t* from, std::int32_t period)
{
    std::uint8_t pattern[2 * CHUNK];
    std::memcpy(pattern, from, sizeof pattern);
    const std::int32_t step = (2 * CHUNK / period) * period;
    for (; to < end; to += step) {
        std::memcpy(to, pattern, sizeof pattern);
    }
}

// Copies `length` entries to `to` from `distance` entries before it, as a
// copy one entry at a time in increasing order would, whatever the distance.
// A source closer than 2 * CHUNK entries reads what the copy is writing.
// Each step copies the `distance` entries before `to` once, with a move of
// 2 * CHUNK entries (the rest of them is overwritten later). The
// 2 * distance entries before the new `to` then repeat with the period of
// the original distance, so copying from twice as far back gives the same
// entries. Once that pattern is long enough, the rest of the copy repeats
// it.
inline void copy_back_in_chunks(std::uint8_t* to, std::int32_t length, std::int32_t distance)
{
    std::uint8_t* const end = to + length;
    const std::int32_t period = distance;
    while (distance < 2 * CHUNK && to < end) {
        move_two_chunks(to, to - distance);
        to += distance;
        distance *= 2;
    }
    if (to >= end) {
        return;
    }
    if (period < 2 * CHUNK) {
        repeat_pattern(to, end, to - distance, period);
    } else {
        copy_in_chunks(to, to - distance, static_cast<std::int32_t>(end - to));
    }
}

}  // namespace codec
