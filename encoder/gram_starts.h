// The newest position, so far, at which each gram of 2, 3 and 4 nibbles
// starts: whether a match of a few nibbles can be found within a distance
// at all, before any search for it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "encoder/nibble_compare.h"

namespace encoder {

inline constexpr unsigned SHORTEST_GRAM = 2;
inline constexpr unsigned LONGEST_GRAM = 4;

struct gram_starts {
    // newest[k - SHORTEST_GRAM][g]: the newest position noted whose first
    // k nibbles read g as a number; -1 for none.
    std::array<std::vector<std::int32_t>, LONGEST_GRAM - SHORTEST_GRAM + 1> newest;
};

gram_starts make_gram_starts();

static_assert(NIBBLE_PADDING >= LONGEST_GRAM - 1, "grams_at reads no further than the padding");

// The first LONGEST_GRAM nibbles of a padded string from position i as a
// number, the shorter grams in its upper digits. Past the end of the
// string the padding is read as 15, so that the digits before it stay as
// they are.
inline std::size_t grams_at(const std::uint8_t* text, std::int32_t i)
{
    const std::uint8_t* at = text + i;
    std::size_t grams = 0;
    for (unsigned k = 0; k < LONGEST_GRAM; ++k) {
        grams = grams << 4 | (at[k] & 0xFU);
    }
    return grams;
}

// The grams of position i + 1, from those of position i.
inline std::size_t next_grams(std::size_t grams, const std::uint8_t* text, std::int32_t i)
{
    return (grams << 4 | (text[i + static_cast<std::int32_t>(LONGEST_GRAM)] & 0xFU)) &
           ((std::size_t{1} << (4 * LONGEST_GRAM)) - 1);
}

// The gram of the first k nibbles.
constexpr std::size_t gram_of(std::size_t grams, unsigned k)
{
    return grams >> (4 * (LONGEST_GRAM - k));
}

// The newest position noted that starts with the first k nibbles of
// `grams`, SHORTEST_GRAM <= k <= LONGEST_GRAM; -1 for none.
inline std::int32_t newest_with(const gram_starts& starts, std::size_t grams, unsigned k)
{
    return starts.newest[k - SHORTEST_GRAM][gram_of(grams, k)];
}

// Whether some position up to `last` nibbles before i, in a string of
// `size` nibbles, may share `need` nibbles with i, whose grams are `grams`:
// one that does starts with the same first nibbles, and the newest of
// those is no farther back.
inline bool may_match(const gram_starts& starts, std::int32_t i, std::int32_t size, std::size_t grams,
                      std::int32_t need, std::int32_t last)
{
    const auto k = static_cast<unsigned>(std::min<std::int32_t>(need, LONGEST_GRAM));
    if (k < SHORTEST_GRAM) {
        return true;
    }
    if (i + static_cast<std::int32_t>(k) > size) {
        return false;  // the suffix is shorter than `need`
    }
    const std::int32_t newest = newest_with(starts, grams, k);
    return newest >= 0 && i - newest <= last;
}

// Notes position i, whose grams are `grams`, as the newest start of each
// of its grams that the string holds whole.
inline void note_starts(gram_starts& starts, std::int32_t i, std::int32_t size, std::size_t grams)
{
    if (i + static_cast<std::int32_t>(LONGEST_GRAM) <= size) {
        for (unsigned k = SHORTEST_GRAM; k <= LONGEST_GRAM; ++k) {
            starts.newest[k - SHORTEST_GRAM][gram_of(grams, k)] = i;
        }
        return;
    }
    for (unsigned k = SHORTEST_GRAM; i + static_cast<std::int32_t>(k) <= size; ++k) {
        starts.newest[k - SHORTEST_GRAM][gram_of(grams, k)] = i;
    }
}

}  // namespace encoder
