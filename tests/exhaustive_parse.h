// The yardstick for the encoder's parse: the smallest stream for a nibble
// string, found by trying every literal run and every (length, distance)
// pair at every position, with nothing pruned. Quadratic in the input
// length where it repeats little (some 20,000 nibbles of noise take under
// a second) and cubic where it repeats much, as in long runs.
#pragma once

#include <cstdint>
#include <vector>

namespace reference {

struct stream_size {
    std::int64_t nibbles;  // the end marker included
    std::int64_t tokens;   // the end marker included

    friend bool operator==(const stream_size&, const stream_size&) = default;
};

// The fewest nibbles of any stream that decodes to `nibbles` and ends with
// the end marker, and the fewest tokens among the streams of that size.
stream_size smallest_stream(const std::vector<std::uint8_t>& nibbles);

}  // namespace reference
