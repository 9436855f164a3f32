// Streams to decode, made from a seed: nibenc's streams of data with
// repeats at every distance, and the same with bytes changed, cut off,
// with data after them, several in a row, padded past the read limit; and
// random bytes. The differential tests of nib_decode and of the portable
// decoder both take theirs from it.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "codec/nibble_buffer.h"
#include "encoder/encoder.h"

namespace library_support {

class source_maker {
public:
    using bytes = std::vector<std::uint8_t>;

    explicit source_maker(std::uint32_t seed) : random_(seed) {}

    bytes make()
    {
        bytes src = chance(10) ? random_bytes(pick(0, 300)) : encoder::encode(data());
        if (chance(30)) {
            for (std::uint32_t i = pick(1, 3); i > 0 && !src.empty(); --i) {
                src[pick(0, static_cast<std::uint32_t>(src.size() - 1))] ^= static_cast<std::uint8_t>(pick(1, 255));
            }
        }
        if (chance(20) && !src.empty()) {
            src.resize(pick(0, static_cast<std::uint32_t>(src.size() - 1)));
        }
        if (chance(20)) {
            const bytes next = encoder::encode(data());
            src.insert(src.end(), next.begin(), next.end());
        }
        if (chance(20)) {
            const bytes after = random_bytes(pick(1, 40));
            src.insert(src.end(), after.begin(), after.end());
        }
        if (chance(3)) {
            src.resize(codec::READ_LIMIT + pick(0, 3), static_cast<std::uint8_t>(random_()));
        }
        return src;
    }

private:
    // Data with repeats at every distance, or none.
    bytes data()
    {
        bytes d = random_bytes(pick(0, 64));
        const std::uint32_t size = pick(0, 1500);
        while (d.size() < size) {
            if (d.empty() || chance(20)) {
                d.push_back(static_cast<std::uint8_t>(pick(0, 3)));
            } else {
                const std::size_t from = d.size() - pick(1, static_cast<std::uint32_t>(d.size()));
                const std::uint32_t length = pick(1, 40);
                for (std::uint32_t i = 0; i < length; ++i) {
                    d.push_back(d[from + i]);
                }
            }
        }
        return d;
    }

    bytes random_bytes(std::uint32_t n)
    {
        bytes b(n);
        for (auto& byte : b) {
            byte = static_cast<std::uint8_t>(random_());
        }
        return b;
    }

    std::uint32_t pick(std::uint32_t low, std::uint32_t high)
    {
        return std::uniform_int_distribution<std::uint32_t>(low, high)(random_);
    }

    bool chance(std::uint32_t percent) { return pick(1, 100) <= percent; }

    std::mt19937 random_;
};

}  // namespace library_support
