// What a match finder reports at a position, for each distance class, and
// what the parse tells it there that spares it classes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "encoder/count_writer.h"

namespace encoder {

// The nibbles of a back-reference of `length` at a distance of class d, and
// of a literal run of `count`.
constexpr std::int32_t back_reference_nibbles(std::int32_t length, unsigned d)
{
    return static_cast<std::int32_t>(1 + codec::class_of(codec::match_length_code, static_cast<std::uint32_t>(length)) +
                                     1 + d);
}

constexpr std::int32_t literal_run_nibbles(std::int32_t count)
{
    return static_cast<std::int32_t>(1 +
                                     codec::class_of(codec::literal_count_code, static_cast<std::uint32_t>(count))) +
           count;
}

// The shortest back-reference at a distance of class d that takes fewer
// nibbles than a literal run of its length (docs/encoder.md, lemma 2).
// Every longer one does too: a literal run grows by at least a nibble with
// each nibble it carries, a back-reference by at most one.
inline constexpr std::array<std::int32_t, CODE_CLASSES> shortest_useful_matches = [] {
    std::array<std::int32_t, CODE_CLASSES> lengths{};
    for (unsigned d = 0; d < CODE_CLASSES; ++d) {
        lengths[d] = 1;
        while (back_reference_nibbles(lengths[d], d) >= literal_run_nibbles(lengths[d])) {
            ++lengths[d];
        }
    }
    return lengths;
}();

constexpr std::int32_t shortest_useful_match(unsigned d)
{
    return shortest_useful_matches[d];
}

static_assert(shortest_useful_match(0) == 2 && shortest_useful_match(1) == 3 && shortest_useful_match(2) == 4 &&
              shortest_useful_match(3) == 4 && shortest_useful_match(4) == 6 && shortest_useful_match(5) == 7);

struct class_match {
    std::int32_t length = 0;    // 0 when the class has no match at the position
    std::int32_t distance = 0;  // a distance in the class that reaches `length`
};

// The match of each distance class at a position, a length of 0 where the
// class has none, and which classes have one.
struct class_matches {
    std::array<class_match, CODE_CLASSES> of_class{};
    unsigned classes = 0;  // bit d where class d has a match

    const class_match& operator[](std::size_t d) const { return of_class[d]; }

    void set(unsigned d, class_match match)
    {
        of_class[d] = match;
        classes |= 1U << d;
    }
};

// What the parse knows at a position that spares the finder classes: a
// class is not needed where each of its back-references would take more
// than `slack` nibbles above the nibbles it copies (docs/encoder.md,
// lemma 9); nor, where the position's longest match ends by the reach of
// the back-reference that covers later ones, the classes from the cover's
// first_class on (lemma 12).
struct search_limits {
    struct cover_limit {
        std::int32_t reach = 0;
        unsigned first_class = CODE_CLASSES;  // none left out, where there is no cover
    };

    std::int32_t slack;
    cover_limit cover{};
};

}  // namespace encoder
