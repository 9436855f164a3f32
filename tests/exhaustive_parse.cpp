#include "tests/exhaustive_parse.h"

#include <cstddef>
#include <limits>
#include <utility>

namespace reference {
namespace {

// Nibbles in the code of `value`: the first one, with a first group of
// `width` bits, then one for each class the value lies past.
std::int64_t code_nibbles(std::int64_t value, int width, std::int64_t base)
{
    std::int64_t nibbles = 1;
    std::int64_t first = base;
    std::int64_t size = std::int64_t{1} << width;
    while (value >= first + size) {
        first += size;
        size *= 8;
        ++nibbles;
    }
    return nibbles;
}

using weight = std::pair<std::int64_t, std::int64_t>;  // nibbles, then tokens

void relax(std::vector<weight>& best, std::size_t from, std::size_t to, std::int64_t nibbles)
{
    const weight through{best[from].first + nibbles, best[from].second + 1};
    if (through < best[to]) {
        best[to] = through;
    }
}

}  // namespace

stream_size smallest_stream(const std::vector<std::uint8_t>& nibbles)
{
    const std::size_t n = nibbles.size();
    const std::int64_t unreached = std::numeric_limits<std::int64_t>::max() / 2;
    std::vector<weight> best{{0, 0}};  // the empty path to position 0
    best.resize(n + 1, {unreached, unreached});
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t count = 1; i + count <= n; ++count) {
            const auto c = static_cast<std::int64_t>(count);
            relax(best, i, i + count, code_nibbles(c, 2, 0) + c);
        }
        for (std::size_t distance = 1; distance <= i; ++distance) {
            const std::int64_t distance_nibbles = code_nibbles(static_cast<std::int64_t>(distance), 3, 1);
            for (std::size_t length = 1; i + length <= n; ++length) {
                // Copied one nibble at a time, so the source may overlap the copy.
                if (nibbles[i + length - 1] != nibbles[i + length - 1 - distance]) {
                    break;
                }
                relax(best, i, i + length, code_nibbles(static_cast<std::int64_t>(length), 2, 1) + distance_nibbles);
            }
        }
    }
    return {best[n].first + 1, best[n].second + 1};
}

}  // namespace reference
