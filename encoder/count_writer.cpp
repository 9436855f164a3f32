#include "encoder/count_writer.h"

namespace encoder {

void append_count(std::vector<std::uint8_t>& nibbles, codec::count_code code, std::uint32_t value, std::uint8_t tag)
{
    const unsigned k = codec::class_of(code, value);
    const std::uint32_t bits = value - codec::class_first(code, k);
    // The first group holds the top `width` of the code's width + 3k bits.
    const std::uint32_t first_group = bits >> (3 * k);
    nibbles.push_back(static_cast<std::uint8_t>(tag | (first_group << 1) | (k > 0 ? 1U : 0U)));
    for (unsigned i = k; i-- > 0;) {
        const std::uint32_t group = (bits >> (3 * i)) & 7;
        nibbles.push_back(static_cast<std::uint8_t>((group << 1) | (i > 0 ? 1U : 0U)));
    }
}

}  // namespace encoder
