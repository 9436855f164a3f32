// The suffix array of a string of small integers, in time linear in its
// length: induced sorting, which sorts the suffixes that start where a
// descending stretch turns upwards (the LMS suffixes) and derives the order
// of all the others from theirs.
#pragma once

#include <cstdint>
#include <span>

namespace encoder {

// Writes to `sorted` the starts of the suffixes of `text` in increasing
// order, a suffix that is a prefix of another first, the empty suffix
// (text.size()) included, first. Every letter of `text` lies in
// [0, letters); `sorted` has text.size() + 1 entries, the room the sort
// works in.
void induced_sort_suffixes(std::span<const std::uint8_t> text, std::int32_t letters, std::span<std::int32_t> sorted);

}  // namespace encoder
