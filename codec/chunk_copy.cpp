#include "codec/chunk_copy.h"

#include <cstring>

namespace codec {

// Most runs are at most two chunks long: those two are copied whatever the
// count, which spares a branch on it.
void copy_in_chunks(std::uint8_t* to, const std::uint8_t* from, std::int32_t count)
{
    std::memcpy(to, from, CHUNK);
    std::memcpy(to + CHUNK, from + CHUNK, CHUNK);
    for (std::int32_t i = 2 * CHUNK; i < count; i += CHUNK) {
        std::memcpy(to + i, from + i, CHUNK);
    }
}

// A source closer than a chunk reads what the copy is writing. Each step
// copies the `distance` entries before `to` once, with a chunk that moves as
// if through a temporary (the rest of it is overwritten later). The
// 2 * distance entries before the new `to` then repeat with the period of
// the original distance, so copying from twice as far back gives the same
// entries.
void copy_back_in_chunks(std::uint8_t* to, std::int32_t length, std::int32_t distance)
{
    std::uint8_t* const end = to + length;
    while (distance < CHUNK && to < end) {
        std::memmove(to, to - distance, CHUNK);
        to += distance;
        distance *= 2;
    }
    if (to < end) {
        copy_in_chunks(to, to - distance, static_cast<std::int32_t>(end - to));
    }
}

}  // namespace codec
