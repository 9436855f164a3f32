// The suffix array of a nibble string by prefix doubling: a radix sort of
// the suffixes by their first nibbles, packed in one integer, then rounds
// that sort each group of suffixes still equal over h nibbles by the
// groups of the suffixes h nibbles further on, which orders them over 2h.
// Fast where few suffixes share long prefixes; a stretch of a repeated
// pattern of length L costs about log2(L) rounds over its suffixes.
#pragma once

#include <cstdint>
#include <span>

namespace encoder {

// Whether prefix doubling is likely to sort `nibbles` faster than the
// induced sort: whether fewer than about three in eight suffixes of a sample
// of 16384 nibbles, in four stretches spread over the string, begin with
// the same 11 nibbles as a later one there. Text and code have more, and
// repetitions all through nearly all: there the induced sort is about as
// fast or faster. Nor does it suit a string with a run of one nibble of a
// sixteenth of its length or more, which the stretches may miss: each of
// its rounds sorts few of the run's suffixes, and it would give up.
bool suits_prefix_doubling(std::span<const std::uint8_t> nibbles);

// Writes to `sorted` the starts of the suffixes of `nibbles` (letters
// 0..15, at most 2^17 of them) in increasing order, a suffix that is a
// prefix of another first, and to `ranks` the inverse: ranks[sorted[r]] = r.
// Gives up, returning false with both unspecified, once the rounds have
// sorted more than `budget` suffixes in all; and, if `give_up_on_repeats`,
// as soon as the string shows itself a repetition, which would take many
// rounds: where more than six in ten suffixes share their first 11 nibbles
// with another, or a round leaves nine in ten of its suffixes unsorted.
// Both spans have nibbles.size() entries.
bool sort_by_prefix_doubling(std::span<const std::uint8_t> nibbles, std::int64_t budget, bool give_up_on_repeats,
                             std::span<std::int32_t> sorted, std::span<std::int32_t> ranks);

}  // namespace encoder
