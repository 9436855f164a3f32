#include "encoder/chain_finder.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <limits>

#include "encoder/needed_classes.h"
#include "encoder/nibble_compare.h"

namespace encoder {
namespace {

// The pairs of positions that start with the same LONGEST_GRAM nibbles, a
// step each, for every position of the string, up to which the chains cost
// less than the suffix index: a step and its measure take a few word
// operations, the index a few hundred a position.
constexpr std::int64_t STEPS_PER_POSITION = 4;

std::size_t at(std::int32_t i)
{
    return static_cast<std::size_t>(i);
}

const std::int32_t* chain(const chain_finder& finder, unsigned k)
{
    return finder.earlier[k - SHORTEST_GRAM].get();
}

std::int32_t* chain(chain_finder& finder, unsigned k)
{
    return finder.earlier[k - SHORTEST_GRAM].get();
}

// The nibbles of the finder's string, without the padding.
std::int32_t nibbles_in(const chain_finder& finder)
{
    return static_cast<std::int32_t>(finder.text.size()) - NIBBLE_PADDING;
}

// The prefix shared by the suffixes at p < i, where the first `known` nibbles
// are known to agree.
std::int32_t shared_from(const chain_finder& finder, std::int32_t p, std::int32_t i, std::int32_t known)
{
    const std::uint8_t* text = finder.text.data();
    return known + shared_nibbles(text + p + known, text + i + known, std::numeric_limits<std::int32_t>::max());
}

// The newest position before the finder's that starts with its first k
// nibbles, for each gram length k, the heads of their chains: -1 for none,
// and where the string ends within the gram.
using chain_heads = std::array<std::int32_t, LONGEST_GRAM - SHORTEST_GRAM + 1>;

chain_heads heads_at(const chain_finder& finder, std::size_t grams)
{
    const std::int32_t i = finder.position;
    const std::int32_t size = nibbles_in(finder);
    const auto head = [&](unsigned k) { return newest_with(finder.starts, grams, k); };
    static_assert(SHORTEST_GRAM == 2 && LONGEST_GRAM == 4);
    if (i + static_cast<std::int32_t>(LONGEST_GRAM) <= size) {
        return {head(2), head(3), head(4)};
    }
    chain_heads heads{};
    for (unsigned k = SHORTEST_GRAM; k <= LONGEST_GRAM; ++k) {
        heads[k - SHORTEST_GRAM] = i + static_cast<std::int32_t>(k) <= size ? head(k) : -1;
    }
    return heads;
}

// What the walk of a position's chain found: the longest match of each
// class among the positions that share its first LONGEST_GRAM nibbles, the
// nearest of the longest; the longest of all, or 0 where none shares them;
// and whether one reaches its class's need.
struct walk {
    std::array<class_match, CODE_CLASSES> walked{};
    std::int32_t longest = 0;
    bool needed = false;
};

// The farthest distance, at each slack, of the classes whose need is no
// more than LONGEST_GRAM nibbles, the cheapest ones; 0 where there is none.
inline constexpr auto gram_reach = [] {
    std::array<std::int32_t, MOST_EXCESS + 1> reach{};
    for (std::size_t s = 0; s < reach.size(); ++s) {
        for (unsigned d = 0; d < CODE_CLASSES && class_needs[s][d] <= static_cast<std::int32_t>(LONGEST_GRAM); ++d) {
            reach[s] = distance_last(d);
        }
    }
    return reach;
}();

// Walks the chain of the position's first LONGEST_GRAM nibbles from its
// head, with the classes' needs at the slack. A match carried from the
// position before at the same distance is one nibble shorter here: the two
// suffixes there agree on one more nibble than here, their first, and no
// further. Where no earlier position shares a nibble more (`longer` is
// false), each on the chain shares LONGEST_GRAM nibbles exactly: the walk
// goes only as far as the classes that need no more reach, and takes the
// nearest in each, unmeasured.
walk walk_chain(chain_finder& finder, std::int32_t head, bool longer, search_limits limits)
{
    walk found;
    std::array<class_match, CODE_CLASSES>& walked = found.walked;
    const std::int32_t i = finder.position;
    const std::int32_t* earlier = chain(finder, LONGEST_GRAM);
    finder.carrying.clear();
    if (!longer) {
        const std::int32_t reach = gram_reach[static_cast<std::size_t>(std::min(limits.slack, MOST_EXCESS))];
        for (std::int32_t p = head; p >= 0 && i - p <= reach; p = earlier[at(p)]) {
            class_match& nearest = walked[distance_class_of(i - p)];
            if (nearest.length == 0) {
                nearest = {static_cast<std::int32_t>(LONGEST_GRAM), i - p};
            }
            found.needed = true;
        }
        found.longest = head >= 0 ? static_cast<std::int32_t>(LONGEST_GRAM) : 0;
        return found;
    }
    const std::array<std::int32_t, CODE_CLASSES>& needs = needs_at(limits);
    std::size_t carried = 0;
    std::int32_t longest = 0;
    for (std::int32_t p = head; p >= 0; p = earlier[at(p)]) {
        const std::int32_t distance = i - p;
        const unsigned d = distance_class_of(distance);
        while (carried < finder.carried.size() && finder.carried[carried].distance < distance) {
            ++carried;
        }
        const std::int32_t length = carried < finder.carried.size() && finder.carried[carried].distance == distance
                                        ? finder.carried[carried].length - 1
                                        : shared_from(finder, p, i, LONGEST_GRAM);
        if (length > static_cast<std::int32_t>(LONGEST_GRAM)) {
            finder.carrying.push_back({length, distance});
        }
        if (length > walked[d].length) {
            walked[d] = {length, distance};
        }
        found.needed |= length >= needs[d];
        longest = std::max(longest, length);
    }
    found.longest = longest;
    return found;
}

// The longest match with an earlier position where none shares the first
// LONGEST_GRAM nibbles: the longest gram that an earlier position starts
// with too, of 3, 2, 1 or no nibbles.
std::int32_t shorter_longest(const chain_finder& finder, const chain_heads& heads)
{
    for (unsigned k = LONGEST_GRAM - 1; k >= SHORTEST_GRAM; --k) {
        if (heads[k - SHORTEST_GRAM] >= 0) {
            return static_cast<std::int32_t>(k);
        }
    }
    return (finder.seen_nibbles >> finder.text[at(finder.position)] & 1U) != 0 ? 1 : 0;
}

// The longest match of the nearest class where none of its distances
// shares LONGEST_GRAM nibbles with the position: each of the eight is
// measured in one word.
class_match nearest_short_match(const chain_finder& finder)
{
    const std::int32_t i = finder.position;
    const std::uint64_t here = load_bytes(&finder.text[at(i)]);
    class_match best;
    for (std::int32_t distance = 1; distance <= std::min(i, distance_last(0)); ++distance) {
        const std::uint64_t differ = load_bytes(&finder.text[at(i - distance)]) ^ here;
        const auto length = static_cast<std::int32_t>(std::countr_zero(differ) / 8);
        if (length > best.length) {
            best = {length, distance};
        }
    }
    return best;
}

// The longest match of class d if it is at least `need` long: the one the
// walk found, where some distance of the class shares LONGEST_GRAM nibbles
// or more; else one that shares fewer, which starts with the first `need`
// nibbles of the position and lies on their chain, where the newest of
// those is no farther back than the class reaches.
class_match class_match_of(const chain_finder& finder, const chain_heads& heads, const class_match& walked, unsigned d,
                           std::int32_t need)
{
    if (walked.length > 0 || need >= static_cast<std::int32_t>(LONGEST_GRAM)) {
        return walked;
    }
    static_assert(SHORTEST_NEED >= static_cast<std::int32_t>(SHORTEST_GRAM), "every need has a chain of its own");
    const std::int32_t i = finder.position;
    const std::int32_t head = heads[at(need) - SHORTEST_GRAM];
    if (head < 0 || i - head > distance_last(d)) {
        return {};
    }
    if (d == 0) {
        return nearest_short_match(finder);
    }
    const std::int32_t* earlier = chain(finder, static_cast<unsigned>(need));
    const std::uint64_t here = load_bytes(&finder.text[at(i)]);
    class_match best;
    for (std::int32_t p = head; p >= 0 && i - p <= distance_last(d); p = earlier[at(p)]) {
        if (i - p >= distance_first(d)) {
            const std::uint64_t differ = load_bytes(&finder.text[at(p)]) ^ here;
            const auto length = static_cast<std::int32_t>(std::countr_zero(differ) / 8);
            if (length > best.length) {
                best = {length, i - p};
            }
        }
    }
    return best;
}

// Whether a class with none of the walk's matches at its need may have a
// shorter one that reaches it: one that the chain of the first `need`
// nibbles, fewer than LONGEST_GRAM, holds within the class's distances,
// where its newest is no farther back. Where none may, and the walk found
// none either, as at most positions of data that does not compress, the
// position needs no class: the need of each grows with the cheaper
// classes' matches, never below the slack's.
bool may_need_short(const chain_finder& finder, const chain_heads& heads,
                    const std::array<std::int32_t, CODE_CLASSES>& needs)
{
    const std::int32_t i = finder.position;
    const auto may_have = [&](unsigned d) {
        if (needs[d] >= static_cast<std::int32_t>(LONGEST_GRAM)) {
            return false;
        }
        const std::int32_t head = heads[at(needs[d]) - SHORTEST_GRAM];
        return head >= 0 && i - head <= distance_last(d);
    };
    static_assert(shortest_useful_match(2) >= static_cast<std::int32_t>(LONGEST_GRAM),
                  "from class 2 on, no need is short");
    return may_have(0) || may_have(1);
}

// The bit of the finder's position's first LONGEST_GRAM + 1 nibbles: their
// number, cut to as many bits as the finder keeps, the first nibbles'; NO_BIT
// where the string ends within them.
constexpr std::size_t NO_BIT = std::numeric_limits<std::size_t>::max();

std::size_t longer_gram_bit(const chain_finder& finder, std::size_t grams)
{
    const std::int32_t i = finder.position;
    const std::int32_t size = nibbles_in(finder);
    if (i + static_cast<std::int32_t>(LONGEST_GRAM) >= size) {
        return NO_BIT;
    }
    const std::size_t longer_gram = grams << 4 | finder.text[at(i) + LONGEST_GRAM];
    return longer_gram >> finder.longer_gram_shift;
}

// Whether an earlier position may start with the position's longer gram:
// one does, or one with another gram of the same bit.
bool is_seen(const chain_finder& finder, std::size_t bit)
{
    return bit != NO_BIT && (finder.longer_grams_seen[bit / 64] >> (bit % 64) & 1U) != 0;
}

void note_seen(chain_finder& finder, std::size_t bit)
{
    if (bit != NO_BIT) {
        finder.longer_grams_seen[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
}

// Puts the position at the head of the chain of each of its grams that the
// string holds whole.
void link_starts(chain_finder& finder, std::size_t grams, const chain_heads& heads)
{
    const std::int32_t i = finder.position;
    const std::int32_t size = nibbles_in(finder);
    const auto link = [&](unsigned k) {
        chain(finder, k)[at(i)] = heads[k - SHORTEST_GRAM];
        finder.starts.newest[k - SHORTEST_GRAM][gram_of(grams, k)] = i;
    };
    if (i + static_cast<std::int32_t>(LONGEST_GRAM) <= size) {
        link(2);
        link(3);
        link(4);
        return;
    }
    for (unsigned k = SHORTEST_GRAM; i + static_cast<std::int32_t>(k) <= size; ++k) {
        link(k);
    }
}

}  // namespace

bool suits_chains(std::span<const std::uint8_t> nibbles)
{
    const std::int64_t most = STEPS_PER_POSITION * static_cast<std::int64_t>(nibbles.size());
    std::vector<std::uint32_t> count(std::size_t{1} << (4 * LONGEST_GRAM));
    std::size_t gram = 0;
    for (std::size_t i = 0; i + 1 < LONGEST_GRAM && i < nibbles.size(); ++i) {
        gram = gram << 4 | nibbles[i];
    }
    // The count is looked at once a stretch: where it passes the most, the
    // stretch's own pairs do not bring it back.
    constexpr std::size_t STRETCH = 4096;
    std::int64_t pairs = 0;
    for (std::size_t from = LONGEST_GRAM - 1; from < nibbles.size() && pairs <= most; from += STRETCH) {
        for (std::size_t i = from; i < std::min(from + STRETCH, nibbles.size()); ++i) {
            gram = (gram << 4 | nibbles[i]) & (count.size() - 1);
            pairs += count[gram]++;  // a pair with each earlier position of the gram
        }
    }
    return pairs <= most;
}

chain_finder make_chain_finder(std::span<const std::uint8_t> nibbles)
{
    chain_finder finder;
    finder.text.assign(nibbles.begin(), nibbles.end());
    finder.text.resize(nibbles.size() + NIBBLE_PADDING, PAD_VALUE);
    finder.starts = make_gram_starts();
    for (std::unique_ptr<std::int32_t[]>& earlier : finder.earlier) {
        earlier = std::make_unique_for_overwrite<std::int32_t[]>(nibbles.size());
    }
    finder.grams = grams_at(finder.text.data(), 0);
    // A bit for every gram, or for fewer in a short string, which takes
    // less time than its clearing would: eight bits a position.
    constexpr int GRAM_BITS = 4 * (LONGEST_GRAM + 1);
    const int bits = std::clamp(static_cast<int>(std::bit_width(8 * nibbles.size())), 12, GRAM_BITS);
    finder.longer_grams_seen.assign(std::size_t{1} << (bits - 6), 0);
    finder.longer_gram_shift = GRAM_BITS - bits;
    return finder;
}

class_matches next_matches(chain_finder& finder, search_limits limits)
{
    const std::int32_t i = finder.position;
    const std::size_t grams = finder.grams;
    const chain_heads heads = heads_at(finder, grams);
    const std::array<std::int32_t, CODE_CLASSES>& needs = needs_at(limits);
    const std::size_t longer_bit = longer_gram_bit(finder, grams);
    const walk found = walk_chain(finder, heads[LONGEST_GRAM - SHORTEST_GRAM], is_seen(finder, longer_bit), limits);
    const std::int32_t longest = found.longest > 0 ? found.longest : shorter_longest(finder, heads);
    const class_matches matches =
        found.needed || may_need_short(finder, heads, needs)
            ? needed_matches(i, longest, limits,
                             [&](unsigned d, std::int32_t need) {
                                 return class_match_of(finder, heads, found.walked[d], d, need);
                             })
            : class_matches{};
    link_starts(finder, grams, heads);
    note_seen(finder, longer_bit);
    finder.seen_nibbles |= 1U << finder.text[at(i)];
    std::swap(finder.carried, finder.carrying);
    finder.grams = next_grams(grams, finder.text.data(), i);
    ++finder.position;
    return matches;
}

}  // namespace encoder
