#include "encoder/end_copy.h"

#include <algorithm>
#include <bit>

#include "encoder/nibble_compare.h"

namespace encoder {
namespace {

// The nibbles at the end of the string whose earlier occurrences give the
// distances of the copies that end it.
constexpr std::int32_t TAIL_GRAM = 8;

// The copies judged, and the words compared for them, are at most this
// many times the string's nibbles: beyond, the longest copy found so far
// serves, as any copy does.
constexpr std::int64_t COMPARED_PER_NIBBLE = 4;

// The prefix ends this far past the copy's start, where the parse has
// stopped on every input seen so far (a few nibbles past it), and the
// nibbles before its end that any match reaching its end must share with
// the copy number LONG_GRAM: the finder searches no position after
// last_searched. No prefix is taken for a copy shorter than SHORTEST_COPY.
constexpr std::int32_t PREFIX_PAST = 256;
constexpr std::int32_t LONG_GRAM = 64;
constexpr std::int32_t SHORTEST_COPY = 2048;

static_assert(LONG_GRAM >= TAIL_GRAM && PREFIX_PAST > LONG_GRAM);

// The nibbles that the strings ending just before a and b share, counted
// back from there, up to `limit`, which neither runs back past its start.
std::int32_t shared_back(const std::uint8_t* a, const std::uint8_t* b, std::int32_t limit)
{
    std::int32_t shared = 0;
    for (; limit - shared >= 8; shared += 8) {
        const std::uint64_t differ = load_bytes(a - shared - 8) ^ load_bytes(b - shared - 8);
        if (differ != 0) {
            return shared + std::countl_zero(differ) / 8;  // the last nibbles are the word's top bytes
        }
    }
    while (shared < limit && a[-shared - 1] == b[-shared - 1]) {
        ++shared;
    }
    return shared;
}

// Calls `found(p)` for each position p from `last` down to 0 at which the
// `length` nibbles of `gram` start in `nibbles`, until it returns false.
// Eight positions at a time, those whose first and last nibbles agree with
// the gram's are compared; where a word at the last nibble would run past
// the string's end, one at a time.
template <class Found>
void each_occurrence_back(std::span<const std::uint8_t> nibbles, std::int32_t last, const std::uint8_t* gram,
                          std::int32_t length, Found&& found)
{
    const std::uint8_t* s = nibbles.data();
    const auto size = static_cast<std::int32_t>(nibbles.size());
    const auto occurs = [&](std::int32_t p) { return std::equal(gram, gram + length, s + p); };
    std::int32_t p = last;
    // Single positions, until a word from the last nibble of the gram at p,
    // and of the seven before, lies within the string.
    for (; p >= 0 && p + length - 1 + 8 > size; --p) {
        if (occurs(p) && !found(p)) {
            return;
        }
    }
    for (; p >= 7; p -= 8) {
        const std::int32_t first = p - 7;
        std::uint64_t agree = bytes_equal_to(load_bytes(s + first), gram[0]) &
                              bytes_equal_to(load_bytes(s + first + length - 1), gram[length - 1]);
        for (; agree != 0; agree &= ~(std::uint64_t{1} << (63 - std::countl_zero(agree)))) {
            const std::int32_t q = first + (63 - std::countl_zero(agree)) / 8;
            if (occurs(q) && !found(q)) {
                return;
            }
        }
    }
    for (; p >= 0; --p) {
        if (occurs(p) && !found(p)) {
            return;
        }
    }
}

}  // namespace

end_copy find_end_copy(std::span<const std::uint8_t> nibbles)
{
    const auto n = static_cast<std::int32_t>(nibbles.size());
    end_copy copy{n, 0};
    if (n <= TAIL_GRAM) {
        return copy;
    }
    const std::uint8_t* s = nibbles.data();
    const std::uint8_t* end = s + n;
    std::int32_t longest = 0;  // the longest copy so far, of distance copy.distance
    std::int64_t compared = 0;
    // The nearest distances first: a copy of a short period shows itself
    // whole at once, and the longer ones are then judged by one nibble.
    each_occurrence_back(nibbles, n - TAIL_GRAM - 1, end - TAIL_GRAM, TAIL_GRAM, [&](std::int32_t p) {
        const std::int32_t distance = n - TAIL_GRAM - p;
        // A copy longer than the longest so far agrees with it one nibble
        // before where that one starts.
        const std::int32_t before = n - 1 - longest;
        if (before - distance < 0 || s[before] != s[before - distance]) {
            return true;
        }
        const std::int32_t length = shared_back(end, end - distance, n - distance);
        compared += 1 + length / 8;
        if (length > longest) {
            longest = length;
            copy = {n - length, distance};
        }
        return compared <= COMPARED_PER_NIBBLE * n;
    });
    return copy;
}

// A match from a position up to last_searched that reaches the prefix's
// end m shares with it its last LONG_GRAM nibbles, at some distance E: an
// occurrence of them that starts E nibbles before theirs. The prefix is
// taken only where at each such distance the rest of the string repeats
// too, s[t] = s[t - E] for every t from m to n, so that every such match
// goes on to n. At a multiple E = kD of the copy's distance D it does
// where m - (k - 1)D is no earlier than the copy's start: s[t] = s[t - D]
// there, and so on back k times, each from a position in the copy.
// Elsewhere the rest is compared.
searched_prefix prefix_before_copy(std::span<const std::uint8_t> nibbles, end_copy copy)
{
    const auto n = static_cast<std::int32_t>(nibbles.size());
    const std::int32_t m = copy.start + PREFIX_PAST;
    if (n - copy.start < SHORTEST_COPY || m >= n) {
        return {};
    }
    const std::uint8_t* s = nibbles.data();
    bool follows = true;
    each_occurrence_back(nibbles, m - LONG_GRAM - 1, s + m - LONG_GRAM, LONG_GRAM, [&](std::int32_t p) {
        const std::int32_t distance = m - LONG_GRAM - p;
        const std::int32_t k = distance / copy.distance;
        follows = (distance % copy.distance == 0 && m - (k - 1) * copy.distance >= copy.start) ||
                  std::equal(s + m, s + n, s + m - distance);
        return follows;
    });
    if (!follows) {
        return {};
    }
    return {m, m - LONG_GRAM};
}

}  // namespace encoder
