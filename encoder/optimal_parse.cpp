// A parse is a path from position 0 to position n over the input's nibbles:
// a literal run of count c >= 1 leads from i to i + c, and a back-reference
// of length L at distance D, 1 <= D <= i, whose nibbles match those D
// back, leads from i to i + L. Its weight is the nibbles of its code, then
// its token count; the end marker adds the same to every path. Token costs
// do not depend on each other, so the lightest path is the smallest stream,
// and one pass over the positions in increasing order finds it.
//
// Literal runs are kept in full: for each class k of the literal count,
// the run into j from i costs 1 + k + (j - i) nibbles, so the best start is
// the one with the least weight(i) - i in the window of counts of class k,
// which a queue of increasing values keeps as the window slides.
//
// Back-references are pruned to a few lengths, without losing any path:
//
// (a) The least weight from a position t to the end never grows with t.
//     Shorten the first token of the best path from t by one nibble: a
//     literal run of c >= 2 nibbles becomes one of c - 1, a back-reference
//     of length L >= 2 at distance D becomes one of length L - 1 at the same
//     distance (it still matches, and D <= t < t + 1), and a token of one
//     nibble is dropped. A smaller number never takes more nibbles to code,
//     so this path from t + 1 weighs no more.
// (b) At i, let M be the longest match among the distances of one distance
//     class. A back-reference of length L <= M in length class l at such a
//     distance weighs as much as the one of length min(last of l, M) >= L,
//     from which, by (a), the rest of the way costs no more. So per length
//     class only that longest length is needed, and by induction from the
//     end the pruned graph has the same least weight from every position.
// (c) A distance class whose longest match is no longer than that of a
//     cheaper class offers only lengths the cheaper one offers for less.
#include "encoder/optimal_parse.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>

#include "encoder/count_writer.h"
#include "encoder/match_finder.h"

namespace encoder {
namespace {

// A path's weight in one integer: its nibbles above its token count, so
// that comparing weights compares nibbles first and then tokens.
using weight = std::int64_t;
constexpr int TOKEN_BITS = 20;  // a parse has at most 2 * ENCODE_LIMIT tokens < 2^20

constexpr weight token_weight(std::int64_t nibbles)
{
    return (nibbles << TOKEN_BITS) + 1;
}

constexpr weight UNREACHED = std::numeric_limits<weight>::max();

std::size_t at(std::int32_t i)
{
    return static_cast<std::size_t>(i);
}

struct step {
    weight best = UNREACHED;    // the least weight of a path from 0 to here
    std::int32_t from = 0;      // where the last token of that path starts
    std::int32_t distance = 0;  // its distance; 0 for a literal run
};

// The starts of literal runs of one count class into the current position,
// best first: of the starts in the window, those not beaten by a later one.
struct literal_window {
    std::int32_t first_count;
    std::int32_t last_count;
    std::int32_t header;  // nibbles of the token nibble and the continuation nibbles
    std::vector<std::int32_t> starts;
    std::size_t head = 0;
};

std::array<literal_window, CODE_CLASSES> make_literal_windows(std::size_t n)
{
    std::array<literal_window, CODE_CLASSES> windows;
    for (unsigned k = 0; k < CODE_CLASSES; ++k) {
        // A literal count of 0 would code as the end marker.
        windows[k].first_count =
            static_cast<std::int32_t>(std::max(1U, codec::class_first(codec::literal_count_code, k)));
        windows[k].last_count = static_cast<std::int32_t>(codec::class_last(codec::literal_count_code, k));
        windows[k].header = static_cast<std::int32_t>(1 + k);
        windows[k].starts.reserve(n + 1);
    }
    return windows;
}

// Weight of the path to `start` less one nibble for each position before it.
weight start_value(const std::vector<step>& steps, std::int32_t start)
{
    return steps[at(start)].best - (weight{start} << TOKEN_BITS);
}

// Takes the best literal run into j, whose steps before j are all final.
void pull_literal_runs(std::vector<step>& steps, std::array<literal_window, CODE_CLASSES>& windows, std::int32_t j)
{
    for (literal_window& window : windows) {
        const std::int32_t entering = j - window.first_count;
        if (entering < 0) {
            break;
        }
        std::vector<std::int32_t>& starts = window.starts;
        while (starts.size() > window.head && start_value(steps, starts.back()) >= start_value(steps, entering)) {
            starts.pop_back();
        }
        starts.push_back(entering);
        while (starts[window.head] < j - window.last_count) {
            ++window.head;
        }
        const std::int32_t start = starts[window.head];
        const weight through = start_value(steps, start) + token_weight(window.header + std::int64_t{j});
        if (through < steps[at(j)].best) {
            steps[at(j)] = {through, start, 0};
        }
    }
}

// Offers the back-references at i that survive the pruning to the steps
// they lead to.
void push_back_references(std::vector<step>& steps, std::int32_t i, const class_matches& matches)
{
    std::int32_t reach = 0;
    for (unsigned d = 0; d < CODE_CLASSES; ++d) {
        const class_match match = matches[d];
        if (match.length <= reach) {
            continue;
        }
        reach = match.length;
        for (unsigned l = 0; l < CODE_CLASSES; ++l) {
            const auto first = static_cast<std::int32_t>(codec::class_first(codec::match_length_code, l));
            if (first > match.length) {
                break;
            }
            const std::int32_t length =
                std::min(static_cast<std::int32_t>(codec::class_last(codec::match_length_code, l)), match.length);
            const weight through = steps[at(i)].best + token_weight(std::int64_t{l} + 1 + d + 1);
            step& target = steps[at(i + length)];
            if (through < target.best) {
                target = {through, i, match.distance};
            }
        }
    }
}

std::vector<token> trace_back(const std::vector<step>& steps)
{
    std::vector<token> tokens;
    for (auto j = static_cast<std::int32_t>(steps.size() - 1); j > 0;) {
        const step& s = steps[at(j)];
        tokens.push_back({s.from, j - s.from, s.distance});
        j = s.from;
    }
    std::reverse(tokens.begin(), tokens.end());
    return tokens;
}

}  // namespace

std::vector<token> optimal_parse(std::span<const std::uint8_t> nibbles)
{
    const auto n = static_cast<std::int32_t>(nibbles.size());
    std::vector<step> steps{step{0, 0, 0}};  // the empty path to position 0
    steps.resize(nibbles.size() + 1);
    auto literal_windows = make_literal_windows(nibbles.size());
    match_finder finder = make_match_finder(nibbles);
    for (std::int32_t j = 0;; ++j) {
        pull_literal_runs(steps, literal_windows, j);
        if (j == n) {
            break;
        }
        push_back_references(steps, j, next_matches(finder));
    }
    return trace_back(steps);
}

}  // namespace encoder
