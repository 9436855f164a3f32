#include "codec/count_reader.h"

#include <bit>
#include <cstring>

#include "codec/nibble_buffer.h"

namespace codec {
namespace {

std::uint32_t nibble_at(std::int32_t p)
{
    return p < in_len ? in_buf[p] : 0;
}

std::int32_t read_count_by_nibble(std::int32_t& p, unsigned width, std::uint32_t base)
{
    std::uint32_t nibble = nibble_at(p);
    std::uint32_t value = (nibble >> 1) & ((1U << width) - 1);
    std::uint32_t step = 1U << width;
    while ((nibble & 1) != 0) {
        base += step;
        step *= 8;
        nibble = nibble_at(++p);
        value = value * 8 + (nibble >> 1);
    }
    return static_cast<std::int32_t>(value + base);
}

// One bit in each of the eight entries of a word.
constexpr std::uint64_t EACH_ENTRY = 0x0101010101010101;

// The same for a code of at most seven continuation nibbles, without a loop
// over them: eight entries are loaded as one word, entry p in the lowest
// byte. The code ends at the first entry whose flag (bit 0) is clear, and
// its groups (bits 3..1) are then joined like the digits of a number in base
// 8, the first entry the most significant. Needs in_buf[p, p + 8) to lie
// before in_len; false for a longer code.
bool read_count_by_word(std::int32_t& p, unsigned width, std::uint32_t base, std::int32_t& count)
{
    if constexpr (std::endian::native != std::endian::little) {
        return false;
    }
    std::uint64_t entries;
    std::memcpy(&entries, in_buf + p, sizeof entries);
    const std::uint64_t last_nibbles = ~entries & EACH_ENTRY;
    if (last_nibbles == 0) {
        return false;
    }
    const auto k = static_cast<unsigned>(std::countr_zero(last_nibbles) / 8);
    std::uint64_t digits = (entries >> 1) & (7 * EACH_ENTRY);
    digits &= ~std::uint64_t{7} | ((1U << width) - 1);
    // Pairs of digits, then fours, then all eight.
    digits = ((digits & 0x00FF00FF00FF00FF) << 3) + ((digits >> 8) & 0x00FF00FF00FF00FF);
    digits = ((digits & 0x0000FFFF0000FFFF) << 6) + ((digits >> 16) & 0x0000FFFF0000FFFF);
    digits = ((digits & 0x00000000FFFFFFFF) << 12) + (digits >> 32);
    const auto value = static_cast<std::uint32_t>(digits >> (3 * (7 - k)));
    // base(k) = base + 2^width * (8^k - 1) / 7
    const std::uint32_t base_k = base + (1U << width) * (((1U << (3 * k)) - 1) / 7);
    count = static_cast<std::int32_t>(value + base_k);
    p += static_cast<std::int32_t>(k);
    return true;
}

}  // namespace

std::int32_t read_count(std::int32_t& p, unsigned width, std::uint32_t base)
{
    std::int32_t count = 0;
    if (p <= in_len - 8 && read_count_by_word(p, width, base, count)) {
        return count;
    }
    return read_count_by_nibble(p, width, base);
}

}  // namespace codec
