/*
 * Splits bytes into nibbles, high half first, and runs over them the token loop that both decode
 * functions share. A reader keeps the one position, so tokens, numbers and literals are taken
 * strictly in stream order. The loop stops at a 0 token, at the end of the stream or at the first
 * refusal, which keeps the nibbles decoded before it.
 */
#include "tests/reference/reference_decoder.h"

namespace reference {
namespace {

struct reader {
    const std::vector<std::uint8_t>& nibbles;
    std::int64_t position = 0;

    std::int64_t length() const { return static_cast<std::int64_t>(nibbles.size()); }

    // Past the end of the stream every nibble reads 0.
    std::uint32_t nibble_at(std::int64_t p) const
    {
        return p < length() ? nibbles[static_cast<std::size_t>(p)] & 0x0F : 0;
    }

    std::uint32_t next() { return nibble_at(position++); }
};

// One number of the count code, whose first nibble is `first`, computed in
// 32-bit unsigned arithmetic and read as signed. `base` and `class_size`
// are the first number and the size of the class of a code as long as what
// has been read.
std::int32_t read_count(reader& in, std::uint32_t first, unsigned width, std::uint32_t base)
{
    std::uint32_t value = (first >> 1) & ((1U << width) - 1);
    std::uint32_t class_size = 1U << width;
    bool more = (first & 1) != 0;
    // Ends even in a number cut off by the end, as the zeros read there have a clear low bit. With
    // width 2 and base 0, nibbles 3 and 4 give 1, then 1 * 8 + 2 = 10, plus base 4: 14.
    while (more) {
        const std::uint32_t nibble = in.next();
        base += class_size;
        class_size *= 8;
        value = value * 8 + (nibble >> 1);
        more = (nibble & 1) != 0;
    }
    return static_cast<std::int32_t>(value + base);
}

}  // namespace

result decode(const std::vector<std::uint8_t>& stream, std::int64_t capacity)
{
    std::vector<std::uint8_t> nibbles;
    nibbles.reserve(2 * stream.size());
    for (const std::uint8_t byte : stream) {
        nibbles.push_back(byte >> 4);
        nibbles.push_back(byte & 0x0F);
    }
    return decode_nibbles_after({}, nibbles, capacity);
}

result decode_nibbles_after(const std::vector<std::uint8_t>& decoded, const std::vector<std::uint8_t>& stream,
                            std::int64_t capacity)
{
    reader in{stream};
    result out{status::ok, decoded, 0};
    auto& nibbles = out.nibbles;
    while (in.position < in.length()) {
        const std::uint32_t token = in.next();
        if (token == 0) {
            out.end = in.position - 1;
            return out;
        }
        if ((token & 8) == 0) {
            const std::int32_t count = read_count(in, token, 2, 0);
            // Summed in 64 bits, so that a count near 2^31 can't wrap past the check.
            if (count > 0 && static_cast<std::int64_t>(nibbles.size()) + count > capacity) {
                out.status = status::output_overflow;
                break;
            }
            for (std::int32_t i = 0; i < count; ++i) {
                nibbles.push_back(static_cast<std::uint8_t>(in.next()));
            }
            continue;
        }
        const std::int32_t length = read_count(in, token, 2, 1);
        const std::int32_t distance = read_count(in, in.next(), 3, 1);
        // Tested only once the distance is read, so that a length wrapped to 0 or less still uses
        // up its nibbles.
        if (length <= 0) {
            continue;
        }
        // Comes before the capacity check: a reference that fails both reports its distance.
        if (distance < 1 || distance > static_cast<std::int64_t>(nibbles.size())) {
            out.status = status::distance_out_of_range;
            break;
        }
        if (static_cast<std::int64_t>(nibbles.size()) + length > capacity) {
            out.status = status::output_overflow;
            break;
        }
        for (std::int32_t i = 0; i < length; ++i) {
            // The source moves on as the output grows, so a copy may overlap itself: after A B,
            // distance 2 and length 4 append A B A B.
            nibbles.push_back(nibbles[nibbles.size() - static_cast<std::size_t>(distance)]);
        }
    }
    out.end = in.position;
    return out;
}

}  // namespace reference
