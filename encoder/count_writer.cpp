/*
 * Grows the vector by the code's exact length first, because write_count stores through a bare
 * pointer and checks no room.
 */
#include "encoder/count_writer.h"

namespace encoder {

void append_count(std::vector<std::uint8_t>& nibbles, codec::count_code code, std::uint32_t value, std::uint8_t tag)
{
    const std::size_t end = nibbles.size();
    nibbles.resize(end + count_nibbles(code, value));
    write_count(nibbles.data() + end, code, value, tag);
}

}  // namespace encoder
