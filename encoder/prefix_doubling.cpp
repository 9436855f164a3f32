// A group is a run of suffixes in `sorted` known to share their first h
// nibbles; each suffix's entry of `ranks` holds the rank of the last suffix
// of its group, so that it is its own rank once it is alone in its group.
// Those numbers only ever fall into their group's own range as groups
// split, so at every moment a smaller number means a smaller suffix, and an
// equal one a shared prefix of at least h nibbles: sorting a group by the
// numbers of the suffixes h nibbles on is right even while some of those
// are already numbered by the current round.
//
// The first sort packs nibbles past the end as 0, so it puts a suffix that
// ends within its key in the group of those that go on with 0s there. The
// rounds tell them apart: a suffix that ends h nibbles on or sooner gets
// a number below every group's, the lower the sooner it ends.
#include "encoder/prefix_doubling.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace encoder {
namespace {

// A sort key above the position of its suffix, in one integer.
using packed = std::uint64_t;

constexpr int POSITION_BITS = 17;
constexpr packed POSITION_MASK = (packed{1} << POSITION_BITS) - 1;
// The first sort's key: as many nibbles as fit above the position.
constexpr int KEY_NIBBLES = 11;
// Its radix sort: four passes of 11 bits.
constexpr int KEY_DIGIT_BITS = 11;
constexpr int MAX_DIGIT_BITS = 11;
constexpr int MAX_PASSES = 4;
// Groups up to SMALL_GROUP suffixes are sorted by insertion, those up to
// MIDDLE_GROUP by comparisons, larger ones by digits.
constexpr std::size_t SMALL_GROUP = 32;
constexpr std::size_t MIDDLE_GROUP = 128;
// The nibbles that suits_prefix_doubling looks at, in as many stretches.
constexpr std::size_t SAMPLE = 16384;
constexpr std::size_t SAMPLES = 4;

struct group {
    std::int32_t first;
    std::int32_t last;
};

std::size_t at(std::int32_t i)
{
    return static_cast<std::size_t>(i);
}

std::int32_t position_of(packed value)
{
    return static_cast<std::int32_t>(value & POSITION_MASK);
}

packed key_of(packed value)
{
    return value >> POSITION_BITS;
}

// Values in one array.
struct packed_array {
    std::span<packed> values;

    packed get(std::size_t i) const { return values[i]; }
    void set(std::size_t i, packed v) const { values[i] = v; }
};

// Values cut in halves over two arrays of 32-bit entries: the first sort's
// scratch space is the suffix array and the ranks, which it fills only
// once it is done with it, and not memory of its own.
struct split_array {
    std::span<std::int32_t> low;
    std::span<std::int32_t> high;

    packed get(std::size_t i) const
    {
        return packed{static_cast<std::uint32_t>(high[i])} << 32 | static_cast<std::uint32_t>(low[i]);
    }
    void set(std::size_t i, packed v) const
    {
        low[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
        high[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(v >> 32));
    }
};

using bounds = std::array<std::uint32_t, std::size_t{1} << MAX_DIGIT_BITS>;

// One pass: moves the values from both ends at once, the front half to the
// front of each bucket, in order, and the back half from the back of each
// bucket, in order too, from its last value back. Where one digit comes
// many times in a row, two chains of steps of a bucket's bound then run
// side by side.
template <class From, class To, class Digit>
void move_by_digit(const From& from, const To& to, std::size_t size, bounds& front, bounds& back, Digit digit)
{
    for (std::size_t i = 0; i < size / 2; ++i) {
        const packed a = from.get(i);
        const packed b = from.get(size - 1 - i);
        to.set(front[digit(a)]++, a);
        to.set(--back[digit(b)], b);
    }
    if (size % 2 != 0) {
        const packed middle = from.get(size / 2);
        to.set(front[digit(middle)], middle);
    }
}

// Sorts `values` by their bits from `low` to `high`, least significant
// digit first, in digits of `digit_bits`, through `scratch`, as large.
template <class Scratch>
void radix_sort(std::span<packed> values, const Scratch& scratch, int low, int high, int digit_bits)
{
    const int passes = (high - low + digit_bits - 1) / digit_bits;
    const packed mask = (packed{1} << digit_bits) - 1;
    const auto digit_of = [&](int pass) {
        return
            [shift = low + pass * digit_bits, mask](packed v) { return static_cast<std::size_t>((v >> shift) & mask); };
    };
    // Every digit's counts from one read of the values: their order does
    // not change them.
    std::array<bounds, MAX_PASSES> fronts{};
    for (const packed v : values) {
        for (int pass = 0; pass < passes; ++pass) {
            ++fronts[static_cast<std::size_t>(pass)][digit_of(pass)(v)];
        }
    }
    const std::size_t size = values.size();
    const packed_array in_place{values};
    bool in_scratch = false;
    for (int pass = 0; pass < passes; ++pass) {
        bounds& front = fronts[static_cast<std::size_t>(pass)];
        if (front[digit_of(pass)(values[0])] == size) {
            continue;  // a digit that every value shares moves none
        }
        bounds back{};
        std::uint32_t sum = 0;
        for (std::size_t d = 0; d <= mask; ++d) {
            sum += std::exchange(front[d], sum);
            back[d] = sum;
        }
        if (in_scratch) {
            move_by_digit(scratch, in_place, size, front, back, digit_of(pass));
        } else {
            move_by_digit(in_place, scratch, size, front, back, digit_of(pass));
        }
        in_scratch = !in_scratch;
    }
    if (in_scratch) {
        for (std::size_t i = 0; i < size; ++i) {
            values[i] = scratch.get(i);
        }
    }
}

// Room for the radix sort of large groups, as large as the largest sorted.
using scratch_space = std::vector<packed>;

void sort_values(std::span<packed> values, scratch_space& scratch, int key_bits)
{
    if (values.size() <= SMALL_GROUP) {
        for (std::size_t i = 1; i < values.size(); ++i) {
            const packed v = values[i];
            std::size_t j = i;
            for (; j > 0 && values[j - 1] > v; --j) {
                values[j] = values[j - 1];
            }
            values[j] = v;
        }
    } else if (values.size() <= MIDDLE_GROUP) {
        std::sort(values.begin(), values.end());
    } else {
        // Two passes, of digits as narrow as that allows.
        scratch.resize(std::max(scratch.size(), values.size()));
        radix_sort(values, packed_array{std::span(scratch).first(values.size())}, POSITION_BITS,
                   POSITION_BITS + key_bits, (key_bits + 1) / 2);
    }
}

// Puts the sorted `values` at `sorted[first]` on, numbers their runs of
// equal keys as groups, and adds those of two or more suffixes to `unsorted`.
void split_into_groups(std::span<const packed> values, std::int32_t first, std::span<std::int32_t> sorted,
                       std::span<std::int32_t> ranks, std::vector<group>& unsorted)
{
    // From the back, so that each suffix's group already has its end.
    const auto count = static_cast<std::int32_t>(values.size());
    std::int32_t end = count - 1;
    for (std::int32_t r = count; r-- > 0;) {
        const packed key = key_of(values[at(r)]);
        end = r + 1 < count && key_of(values[at(r + 1)]) == key ? end : r;
        const std::int32_t position = position_of(values[at(r)]);
        sorted[at(first + r)] = position;
        ranks[at(position)] = first + end;
        if (end > r && (r == 0 || key_of(values[at(r - 1)]) != key)) {
            unsorted.push_back({first + r, first + end});
        }
    }
}

std::int64_t suffixes_in(const std::vector<group>& groups)
{
    std::int64_t count = 0;
    for (const group g : groups) {
        count += g.last - g.first + 1;
    }
    return count;
}

packed first_nibbles(std::span<const std::uint8_t> nibbles, std::int32_t i, packed following)
{
    return (following >> 4) | (packed{nibbles[at(i)]} << (4 * (KEY_NIBBLES - 1)));
}

// Whether `nibbles` has a run of one nibble of at least `length` >= 2
// nibbles: such a run holds a position that is a multiple of length / 2,
// and a run is measured from each of those. The runs measured are apart,
// so the steps number at most the string's length.
bool has_run(std::span<const std::uint8_t> nibbles, std::size_t length)
{
    const std::size_t step = length / 2;
    for (std::size_t p = 0; p < nibbles.size(); p += step) {
        std::size_t first = p;
        std::size_t end = p + 1;
        while (first > 0 && nibbles[first - 1] == nibbles[p] && p - first < length) {
            --first;
        }
        while (end < nibbles.size() && nibbles[end] == nibbles[p] && end - first < length) {
            ++end;
        }
        if (end - first >= length) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool suits_prefix_doubling(std::span<const std::uint8_t> nibbles)
{
    if (nibbles.size() >= 32 && has_run(nibbles, nibbles.size() / 16)) {
        return false;
    }
    // As a sample, SAMPLES stretches spread over the string, so that one
    // that starts unlike its rest is judged by the rest too; one bit for
    // each hash of the first nibbles of a suffix, eight a suffix: a set bit
    // found again is a repeat, or one time in about eight a chance. Within
    // a stretch a key runs on past its end, as in the whole string.
    const std::size_t stretch = std::min(nibbles.size(), SAMPLE) / SAMPLES;
    const auto sampled = static_cast<std::int32_t>(stretch * SAMPLES);
    const int bits = std::max(10, static_cast<int>(std::bit_width(static_cast<std::uint32_t>(sampled))) + 3);
    std::vector<std::uint64_t> seen(std::size_t{1} << (bits - 6));
    std::int32_t repeats = 0;
    for (std::size_t k = 0; k < SAMPLES; ++k) {
        const std::span<const std::uint8_t> sample = nibbles.subspan(nibbles.size() / SAMPLES * k, stretch);
        packed key = 0;
        for (std::size_t i = sample.size(); i-- > 0;) {
            key = first_nibbles(sample, static_cast<std::int32_t>(i), key);
            const auto hash = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15) >> (64 - bits));
            std::uint64_t& word = seen[hash >> 6];
            const std::uint64_t bit = std::uint64_t{1} << (hash & 63);
            repeats += (word & bit) != 0;
            word |= bit;
        }
    }
    return repeats < sampled * 3 / 8;
}

bool sort_by_prefix_doubling(std::span<const std::uint8_t> nibbles, std::int64_t budget, bool give_up_on_repeats,
                             std::span<std::int32_t> sorted, std::span<std::int32_t> ranks)
{
    const auto n = static_cast<std::int32_t>(nibbles.size());
    if (n == 0) {
        return true;
    }
    // Written before it is read: left uninitialised, as fresh pages cost.
    const std::unique_ptr<packed[]> value_space = std::make_unique_for_overwrite<packed[]>(at(n));
    const std::span<packed> values(value_space.get(), at(n));
    scratch_space scratch;
    packed key = 0;
    for (std::int32_t i = n; i-- > 0;) {
        key = first_nibbles(nibbles, i, key);
        values[at(i)] = key << POSITION_BITS | static_cast<packed>(i);
    }
    radix_sort(values, split_array{sorted, ranks}, POSITION_BITS, POSITION_BITS + 4 * KEY_NIBBLES, KEY_DIGIT_BITS);
    std::vector<group> unsorted;
    split_into_groups(values, 0, sorted, ranks, unsorted);

    std::int64_t work = 0;
    std::int64_t left = suffixes_in(unsorted);
    if (give_up_on_repeats && left > std::int64_t{n} * 6 / 10) {
        return false;
    }
    std::vector<group> next;
    for (std::int32_t h = KEY_NIBBLES; !unsorted.empty(); h *= 2) {
        // The numbers below run from 1 to n + h.
        const auto key_bits = static_cast<int>(std::bit_width(static_cast<std::uint32_t>(n + h)));
        next.clear();
        for (const group g : unsorted) {
            const std::int32_t size = g.last - g.first + 1;
            work += size;
            if (work > budget) {
                return false;
            }
            const std::span<packed> keys = values.first(at(size));
            for (std::int32_t r = g.first; r <= g.last; ++r) {
                const std::int32_t p = sorted[at(r)];
                const std::int32_t q = p + h;
                const std::int32_t number = q < n ? ranks[at(q)] + h + 1 : n + h - q;
                keys[at(r - g.first)] = static_cast<packed>(number) << POSITION_BITS | static_cast<packed>(p);
            }
            sort_values(keys, scratch, key_bits);
            split_into_groups(keys, g.first, sorted, ranks, next);
        }
        std::swap(unsorted, next);
        // A round that sorts few of its suffixes shows a repeated short
        // pattern, whose every doubling in length takes one more round.
        const std::int64_t still = suffixes_in(unsorted);
        if (give_up_on_repeats && still > left * 9 / 10 && still > n / 16) {
            return false;
        }
        left = still;
    }
    return true;
}

}  // namespace encoder
