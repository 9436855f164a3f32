#include "encoder/suffix_index.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>

#include "encoder/nibble_compare.h"
#include "encoder/prefix_doubling.h"
#include "encoder/suffix_sort.h"

namespace encoder {
namespace {

using positions = std::vector<std::int32_t>;

std::size_t at(std::int32_t i)
{
    return static_cast<std::size_t>(i);
}

// Nibbles compared directly before the minima of the LCP array answer:
// most shared prefixes are shorter, and a few words cost less than a
// range minimum; where prefixes are long, as in runs, more words cost more.
constexpr std::int32_t DIRECT_NIBBLES = 32;

// Sort ranks of neighbours whose common prefix is measured in the pass
// in rank order; the longer ones, in the walk that follows.
constexpr std::int32_t NEAR_NIBBLES = 16;

// Prefix doubling is the faster sort unless many suffixes share long
// prefixes; where it does not suit the string, or gives up on it after
// its rounds have sorted this many times as many suffixes as the string
// has, the induced sort, linear whatever the string, sorts it.
constexpr std::int64_t DOUBLING_ROUNDS = 3;

// Whether prefix doubling sorted the suffixes: then most neighbours share
// only a few nibbles.
bool sort_suffixes(std::span<const std::uint8_t> nibbles, suffix_index& index)
{
    const std::size_t n = nibbles.size();
    if (suits_prefix_doubling(nibbles)) {
        index.suffix_at.resize(n);
        index.rank_of.resize(n);
        if (sort_by_prefix_doubling(nibbles, DOUBLING_ROUNDS * static_cast<std::int64_t>(n), true, index.suffix_at,
                                    index.rank_of)) {
            return true;
        }
    }
    // Sorted with the empty suffix first, which is then dropped; the ranks
    // take their memory only after the sort's own is freed.
    index.rank_of = positions();
    index.suffix_at = positions(n + 1);
    induced_sort_suffixes(nibbles, 16, index.suffix_at);
    index.suffix_at.erase(index.suffix_at.begin());
    index.rank_of.resize(n);
    for (std::size_t r = 0; r < n; ++r) {
        index.rank_of[at(index.suffix_at[r])] = static_cast<std::int32_t>(r);
    }
    return false;
}

// The LCP array, by Kasai's walk: the prefix shared with the sort neighbour
// below shrinks by at most one from the suffix at i to the suffix at i + 1.
// Each step of a walk waits for the comparison before it, so WALKS walks
// go side by side, each over its own stretch of the text; each starts from
// a length of 0, which is no longer than the one it finds.
positions neighbour_prefixes(const suffix_index& index)
{
    constexpr std::int32_t WALKS = 8;
    const auto n = static_cast<std::int32_t>(index.suffix_at.size());
    const std::int32_t stretch = (n + WALKS - 1) / WALKS;
    positions lcp(at(n), 0);
    std::array<std::int32_t, WALKS> length{};
    for (std::int32_t k = 0; k < stretch; ++k) {
        for (std::int32_t walk = 0; walk < WALKS; ++walk) {
            const std::int32_t i = walk * stretch + k;
            if (i >= n) {
                break;  // past the end of the last stretch, which may be shorter
            }
            std::int32_t& shared = length[at(walk)];
            const std::int32_t r = index.rank_of[at(i)];
            if (r == 0) {
                shared = 0;
                continue;
            }
            const std::int32_t j = index.suffix_at[at(r - 1)];
            // Two suffixes of one padded string differ by the padding at the latest.
            shared += shared_nibbles(&index.text[at(i + shared)], &index.text[at(j + shared)], n);
            lcp[at(r)] = shared;
            shared = std::max(0, shared - 1);
        }
    }
    return lcp;
}

// The same where most neighbours share only a few nibbles: a pass in rank
// order measures those directly. Where some share more, a walk as Kasai's
// in text order measures them, and only them: each from at least
// NEAR_NIBBLES and, where the position before it is one of them, one less
// than what that one shares. That is Kasai's lower bound, so that, as in
// his walk, the comparisons take a few nibbles a position in all, however
// long the prefixes shared, and the walk visits no other position.
positions near_neighbour_prefixes(const suffix_index& index)
{
    const auto n = static_cast<std::int32_t>(index.suffix_at.size());
    const std::uint8_t* const text = index.text.data();
    positions lcp(at(n), 0);
    // A bit for each position whose neighbour below shares NEAR_NIBBLES or more.
    std::vector<std::uint64_t> longer((at(n) + 63) / 64);
    for (std::int32_t r = 1; r < n; ++r) {
        const std::int32_t i = index.suffix_at[at(r)];
        const std::int32_t length = shared_nibbles(text + index.suffix_at[at(r - 1)], text + i, NEAR_NIBBLES);
        lcp[at(r)] = length;
        if (length >= NEAR_NIBBLES) {
            longer[at(i) / 64] |= std::uint64_t{1} << (i % 64);
        }
    }
    std::int32_t previous = 0;  // what the position before shares, if it is one of them
    std::int32_t previous_at = -1;
    for (std::size_t word = 0; word < longer.size(); ++word) {
        for (std::uint64_t bits = longer[word]; bits != 0; bits &= bits - 1) {
            const auto i = static_cast<std::int32_t>(word * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
            const std::int32_t r = index.rank_of[at(i)];
            const std::int32_t j = index.suffix_at[at(r - 1)];
            const std::int32_t length = previous_at == i - 1 ? std::max(previous - 1, NEAR_NIBBLES) : NEAR_NIBBLES;
            // Two suffixes of one padded string differ by the padding at the latest.
            previous = length + shared_nibbles(text + i + length, text + j + length, n);
            previous_at = i;
            lcp[at(r)] = previous;
        }
    }
    return lcp;
}

std::vector<positions> minima_of_blocks(const positions& lcp)
{
    std::vector<positions> levels;
    positions blocks((lcp.size() + LCP_BLOCK - 1) / LCP_BLOCK);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const auto first = lcp.begin() + static_cast<std::ptrdiff_t>(b * LCP_BLOCK);
        blocks[b] = *std::min_element(first, first + std::min<std::ptrdiff_t>(LCP_BLOCK, lcp.end() - first));
    }
    levels.push_back(std::move(blocks));
    for (std::size_t span = 2; span <= levels[0].size(); span *= 2) {
        const positions& below = levels.back();
        positions level(levels[0].size() - span + 1);
        for (std::size_t b = 0; b < level.size(); ++b) {
            level[b] = std::min(below[b], below[b + span / 2]);
        }
        levels.push_back(std::move(level));
    }
    return levels;
}

// The least of lcp[first] to lcp[last].
std::int32_t range_minimum(const suffix_index& index, std::size_t first, std::size_t last)
{
    const auto scan = [&](std::size_t from, std::size_t to) {
        return *std::min_element(index.lcp.begin() + static_cast<std::ptrdiff_t>(from),
                                 index.lcp.begin() + static_cast<std::ptrdiff_t>(to) + 1);
    };
    const std::size_t first_block = first / LCP_BLOCK;
    const std::size_t last_block = last / LCP_BLOCK;
    if (first_block == last_block) {
        return scan(first, last);
    }
    std::int32_t least =
        std::min(scan(first, first_block * LCP_BLOCK + LCP_BLOCK - 1), scan(last_block * LCP_BLOCK, last));
    if (first_block + 1 < last_block) {
        const std::size_t from = first_block + 1;
        const std::size_t blocks = last_block - from;
        const auto l = static_cast<std::size_t>(std::bit_width(blocks) - 1);
        const positions& level = index.block_minima[l];
        least = std::min({least, level[from], level[last_block - (std::size_t{1} << l)]});
    }
    return least;
}

}  // namespace

suffix_index build_suffix_index(std::span<const std::uint8_t> nibbles)
{
    suffix_index index;
    index.text.assign(nibbles.begin(), nibbles.end());
    index.text.resize(nibbles.size() + NIBBLE_PADDING, PAD_VALUE);
    if (nibbles.empty()) {
        return index;
    }
    index.lcp = sort_suffixes(nibbles, index) ? near_neighbour_prefixes(index) : neighbour_prefixes(index);
    index.block_minima = minima_of_blocks(index.lcp);
    return index;
}

std::int32_t common_prefix(const suffix_index& index, std::int32_t a, std::int32_t b)
{
    return common_prefix(index, a, index.suffix_at[at(a)], b, index.suffix_at[at(b)]);
}

std::int32_t common_prefix(const suffix_index& index, std::int32_t a, std::int32_t a_start, std::int32_t b,
                           std::int32_t b_start)
{
    const std::int32_t direct = shared_nibbles(&index.text[at(a_start)], &index.text[at(b_start)], DIRECT_NIBBLES);
    if (direct < DIRECT_NIBBLES) {
        return direct;
    }
    return range_minimum(index, at(std::min(a, b) + 1), at(std::max(a, b)));
}

}  // namespace encoder
