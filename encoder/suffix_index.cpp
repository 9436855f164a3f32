#include "encoder/suffix_index.h"

#include <algorithm>
#include <bit>
#include <cstddef>

namespace encoder {
namespace {

using positions = std::vector<std::int32_t>;

std::size_t as_index(std::int32_t i)
{
    return static_cast<std::size_t>(i);
}

// Stable counting sort of `order` by `key`, whose values lie in [0, keys).
positions sort_by(const positions& order, const positions& key, std::int32_t keys)
{
    positions count(as_index(keys) + 1, 0);
    for (const std::int32_t i : order) {
        ++count[as_index(key[as_index(i)]) + 1];
    }
    for (std::size_t k = 1; k < count.size(); ++k) {
        count[k] += count[k - 1];
    }
    positions sorted(order.size());
    for (const std::int32_t i : order) {
        sorted[as_index(count[as_index(key[as_index(i)])]++)] = i;
    }
    return sorted;
}

// Prefix doubling: after the round for h, suffixes are sorted and grouped
// by their first 2h nibbles, a suffix shorter than that counting as if it
// ended in a nibble below 0.
void sort_suffixes(std::span<const std::uint8_t> nibbles, suffix_index& index)
{
    const auto n = static_cast<std::int32_t>(nibbles.size());
    positions group(as_index(n));
    positions all(as_index(n));
    for (std::int32_t i = 0; i < n; ++i) {
        group[as_index(i)] = nibbles[as_index(i)];
        all[as_index(i)] = i;
    }
    positions order = sort_by(all, group, 16);
    positions next_group(as_index(n));
    for (std::int32_t h = 1;; h *= 2) {
        // Grouped by their first h nibbles, each suffix i has the group of
        // i + h as its second key: those with nothing at i + h come first.
        positions by_second;
        by_second.reserve(as_index(n));
        for (std::int32_t i = std::max(0, n - h); i < n; ++i) {
            by_second.push_back(i);
        }
        for (const std::int32_t i : order) {
            if (i >= h) {
                by_second.push_back(i - h);
            }
        }
        order = sort_by(by_second, group, std::max(n, 16));
        const auto second = [&](std::int32_t i) { return i + h < n ? group[as_index(i + h)] : -1; };
        std::int32_t groups = 0;
        for (std::size_t r = 0; r < order.size(); ++r) {
            const std::int32_t i = order[r];
            if (r > 0) {
                const std::int32_t prev = order[r - 1];
                groups += group[as_index(prev)] != group[as_index(i)] || second(prev) != second(i) ? 1 : 0;
            }
            next_group[as_index(i)] = groups;
        }
        group.swap(next_group);
        if (groups + 1 == n || h >= n) {
            break;
        }
    }
    index.suffix_at = std::move(order);
    index.rank_of = std::move(group);
}

// The LCP array, by Kasai's walk: the prefix shared with the sort neighbour
// below shrinks by at most one from the suffix at i to the suffix at i + 1.
positions neighbour_prefixes(std::span<const std::uint8_t> nibbles, const suffix_index& index)
{
    const auto n = static_cast<std::int32_t>(nibbles.size());
    positions lcp(as_index(n), 0);
    std::int32_t length = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t r = index.rank_of[as_index(i)];
        if (r == 0) {
            length = 0;
            continue;
        }
        const std::int32_t j = index.suffix_at[as_index(r - 1)];
        while (i + length < n && j + length < n && nibbles[as_index(i + length)] == nibbles[as_index(j + length)]) {
            ++length;
        }
        lcp[as_index(r)] = length;
        length = std::max(0, length - 1);
    }
    return lcp;
}

}  // namespace

suffix_index build_suffix_index(std::span<const std::uint8_t> nibbles)
{
    suffix_index index;
    if (nibbles.empty()) {
        return index;
    }
    sort_suffixes(nibbles, index);
    index.lcp_levels.push_back(neighbour_prefixes(nibbles, index));
    const std::size_t n = nibbles.size();
    for (std::size_t span = 2; span <= n; span *= 2) {
        const positions& below = index.lcp_levels.back();
        positions level(n - span + 1);
        for (std::size_t r = 0; r < level.size(); ++r) {
            level[r] = std::min(below[r], below[r + span / 2]);
        }
        index.lcp_levels.push_back(std::move(level));
    }
    return index;
}

std::int32_t common_prefix(const suffix_index& index, std::int32_t a, std::int32_t b)
{
    const auto first = as_index(std::min(a, b) + 1);
    const auto last = as_index(std::max(a, b));
    const auto l = static_cast<std::size_t>(std::bit_width(last - first + 1) - 1);
    const std::vector<std::int32_t>& level = index.lcp_levels[l];
    return std::min(level[first], level[last + 1 - (std::size_t{1} << l)]);
}

}  // namespace encoder
