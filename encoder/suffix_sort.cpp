// Induced sorting on a string that ends in a sentinel: a letter smaller
// than all others that occurs only there, so that no suffix is a prefix of
// another. A suffix is S-type if it sorts before the suffix that follows
// it, else L-type; the sentinel's own suffix is S-type, the one before it
// L-type. An LMS position is an S-type one after an L-type one.
//
// 1. Put the LMS suffixes at the ends of their letter's buckets, in any
//    order, and induce: a left-to-right pass puts each L-type suffix i - 1
//    at the next free start of its bucket when it meets suffix i, then a
//    right-to-left pass does the same for the S-type ones from the ends.
//    This sorts the LMS substrings (from one LMS position to the next,
//    both included).
// 2. Name each LMS substring by its rank among the distinct ones. If two
//    are equal, sort the string of names, in text order, the same way: the
//    order of its suffixes is the order of the LMS suffixes.
// 3. Put the LMS suffixes at the ends of their buckets in that order and
//    induce once more: every suffix lands in its place.
//
// The reduced string has at most half as many letters, so the whole sort
// takes time linear in the length. It runs in `sorted` itself, which holds
// the reduced string and its suffix array while they are needed.
#include "encoder/suffix_sort.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <vector>

#include "encoder/nibble_compare.h"

namespace encoder {
namespace {

using index_t = std::int32_t;

constexpr index_t EMPTY = -1;

std::size_t at(index_t i)
{
    return static_cast<std::size_t>(i);
}

// The LMS positions of the typed text (see induce), a bit each: the sort asks about them
// in rank order, far from the text's own order, and goes through them in
// text order four times.
struct lms_positions {
    std::vector<std::uint64_t> bits;

    bool holds(index_t i) const { return (bits[at(i) / 64] >> (at(i) % 64) & 1) != 0; }

    // Calls `visit(i)` for each, in text order.
    template <class Visit>
    void each(Visit&& visit) const
    {
        for (std::size_t word = 0; word < bits.size(); ++word) {
            for (std::uint64_t b = bits[word]; b != 0; b &= b - 1) {
                visit(static_cast<index_t>(word * 64 + static_cast<std::size_t>(std::countr_zero(b))));
            }
        }
    }
};

template <class Letter>
lms_positions find_lms(std::span<const Letter> typed)
{
    lms_positions lms{std::vector<std::uint64_t>(typed.size() / 64 + 1)};
    std::size_t i = 1;
    if constexpr (sizeof(Letter) == 1) {
        // Eight letters at a time: the type bits of each byte, and of the
        // byte before, gathered into the top byte by a multiplication.
        constexpr std::uint64_t type_bits = 0x0101010101010101;
        for (; i % 8 != 0 && i < typed.size(); ++i) {
            const bool s_after_l = (typed[i] & 1) != 0 && (typed[i - 1] & 1) == 0;
            lms.bits[i / 64] |= std::uint64_t{s_after_l} << (i % 64);
        }
        for (; i + 8 <= typed.size(); i += 8) {
            const std::uint64_t lms_bytes = load_bytes(&typed[i]) & ~load_bytes(&typed[i - 1]) & type_bits;
            lms.bits[i / 64] |= (lms_bytes * 0x0102040810204080 >> 56) << (i % 64);
        }
    }
    for (; i < typed.size(); ++i) {
        const bool s_after_l = (typed[i] & 1) != 0 && (typed[i - 1] & 1) == 0;
        lms.bits[i / 64] |= std::uint64_t{s_after_l} << (i % 64);
    }
    return lms;
}

// How often each letter occurs: the size of its bucket.
template <class Letter>
std::vector<index_t> bucket_sizes(std::span<const Letter> text, index_t letters)
{
    std::vector<index_t> sizes(at(letters), 0);
    for (const Letter c : text) {
        ++sizes[at(static_cast<index_t>(c))];
    }
    return sizes;
}

// The first entry of each letter's bucket, or one past its last.
void bucket_bounds(const std::vector<index_t>& sizes, std::vector<index_t>& bounds, bool ends)
{
    index_t sum = 0;
    for (std::size_t c = 0; c < sizes.size(); ++c) {
        bounds[c] = ends ? sum + sizes[c] : sum;
        sum += sizes[c];
    }
}

// `typed[i]`: the letter at i, doubled, plus 1 where suffix i is S-type:
// one load gives both where the passes meet the suffixes out of order.
template <class Letter>
void induce(std::span<const Letter> typed, std::span<index_t> sa, const std::vector<index_t>& sizes,
            std::vector<index_t>& bounds)
{
    const auto n = static_cast<index_t>(typed.size());
    // The bound of the bucket last written to is kept apart from `bounds`:
    // runs of one letter, common, then move it without a store and reload.
    std::size_t current = 0;
    bucket_bounds(sizes, bounds, false);
    index_t bound = bounds[current];
    for (index_t r = 0; r < n; ++r) {
        const index_t j = sa[at(r)] - 1;
        if (j < 0) {
            continue;
        }
        const auto t = static_cast<std::size_t>(typed[at(j)]);
        if ((t & 1U) == 0) {
            if (t / 2 != current) {
                bounds[current] = bound;
                current = t / 2;
                bound = bounds[current];
            }
            sa[at(bound++)] = j;
        }
    }
    bucket_bounds(sizes, bounds, true);
    bound = bounds[current];
    for (index_t r = n; r-- > 0;) {
        const index_t j = sa[at(r)] - 1;
        if (j < 0) {
            continue;
        }
        const auto t = static_cast<std::size_t>(typed[at(j)]);
        if ((t & 1U) != 0) {
            if (t / 2 != current) {
                bounds[current] = bound;
                current = t / 2;
                bound = bounds[current];
            }
            sa[at(--bound)] = j;
        }
    }
}

// Whether the LMS substrings at a and b of the typed text differ: in a
// letter or a type.
template <class Letter>
bool lms_substrings_differ(std::span<const Letter> typed, const lms_positions& lms, index_t a, index_t b)
{
    const auto n = static_cast<index_t>(typed.size());
    for (index_t d = 0; a + d < n && b + d < n; ++d) {
        if (typed[at(a + d)] != typed[at(b + d)]) {
            return true;
        }
        if (d > 0 && lms.holds(a + d)) {
            return false;  // then b + d is one too: both ended alike
        }
    }
    return true;  // one of them is the sentinel's
}

// `text` ends in its sentinel, 0, and its letters lie in [0, letters); the
// sort turns it into its typed text, in place.
template <class Letter>
void induced_sort(std::span<Letter> text, index_t letters, std::span<index_t> sa)
{
    const auto n = static_cast<index_t>(text.size());
    const std::vector<index_t> sizes = bucket_sizes(std::span<const Letter>(text), letters);
    // The sentinel's suffix is S-type, the one before it L-type.
    Letter next = text[at(n - 1)];
    text[at(n - 1)] = static_cast<Letter>(2 * next + 1);
    Letter type = 0;  // of the suffix after i
    for (index_t i = n - 1; i-- > 0;) {
        const Letter c = text[at(i)];
        // Without a branch: which way it goes is as good as random.
        type = i == n - 2 ? Letter{0} : static_cast<Letter>((c < next) | ((c == next) & type));
        text[at(i)] = static_cast<Letter>(2 * c + type);
        next = c;
    }
    const std::span<const Letter> typed = text;
    std::vector<index_t> bounds(at(letters));
    const auto letter = [&](index_t i) { return at(static_cast<index_t>(typed[at(i)] / 2)); };

    const lms_positions lms = find_lms(typed);

    // 1. The LMS substrings, sorted.
    std::fill(sa.begin(), sa.end(), EMPTY);
    bucket_bounds(sizes, bounds, true);
    lms.each([&](index_t i) { sa[at(--bounds[letter(i)])] = i; });
    induce(typed, sa, sizes, bounds);

    // 2. Their names, at the back of `sa` in text order: the reduced string.
    index_t lms_count = 0;
    for (index_t r = 0; r < n; ++r) {
        if (sa[at(r)] > 0 && lms.holds(sa[at(r)])) {
            sa[at(lms_count++)] = sa[at(r)];
        }
    }
    std::fill(sa.begin() + lms_count, sa.end(), EMPTY);
    index_t names = 0;
    index_t previous = EMPTY;
    for (index_t r = 0; r < lms_count; ++r) {
        const index_t position = sa[at(r)];
        if (previous == EMPTY || lms_substrings_differ(typed, lms, position, previous)) {
            ++names;
            previous = position;
        }
        // No two LMS positions are adjacent, so position / 2 tells them apart.
        sa[at(lms_count + position / 2)] = names - 1;
    }
    for (index_t r = n, back = n; r-- > lms_count;) {
        if (sa[at(r)] != EMPTY) {
            sa[at(--back)] = sa[at(r)];
        }
    }
    const std::span<index_t> reduced = sa.subspan(at(n - lms_count));
    const std::span<index_t> reduced_sa = sa.first(at(lms_count));
    if (names < lms_count) {
        induced_sort(reduced, names, reduced_sa);
    } else {
        for (index_t r = 0; r < lms_count; ++r) {
            reduced_sa[at(reduced[at(r)])] = r;
        }
    }

    // 3. The LMS suffixes in order, at their buckets' ends; then the rest.
    index_t k = 0;
    lms.each([&](index_t i) { reduced[at(k++)] = i; });
    for (index_t r = 0; r < lms_count; ++r) {
        reduced_sa[at(r)] = reduced[at(reduced_sa[at(r)])];
    }
    std::fill(sa.begin() + lms_count, sa.end(), EMPTY);
    bucket_bounds(sizes, bounds, true);
    for (index_t r = lms_count; r-- > 0;) {
        const index_t position = sa[at(r)];
        sa[at(r)] = EMPTY;
        sa[at(--bounds[letter(position)])] = position;
    }
    induce(typed, sa, sizes, bounds);
}

}  // namespace

void induced_sort_suffixes(std::span<const std::uint8_t> text, std::int32_t letters, std::span<std::int32_t> sorted)
{
    if (text.empty()) {
        sorted[0] = 0;
        return;
    }
    // Each letter one higher, then the sentinel 0: its suffix, the empty
    // one of `text`, sorts first.
    std::vector<std::uint8_t> shifted(text.size() + 1, 0);
    std::transform(text.begin(), text.end(), shifted.begin(),
                   [](std::uint8_t c) { return static_cast<std::uint8_t>(c + 1); });
    induced_sort(std::span<std::uint8_t>(shifted), letters + 1, sorted);
}

}  // namespace encoder
