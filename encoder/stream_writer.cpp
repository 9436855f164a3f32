#include "encoder/stream_writer.h"

#include <algorithm>
#include <cstddef>

#include "encoder/count_writer.h"

namespace encoder {
namespace {

// The token kind's bit 3 of a token nibble (append_count's tag), and the
// end marker's token nibble.
constexpr std::uint8_t LITERAL_RUN = 0;
constexpr std::uint8_t BACK_REFERENCE = 8;
constexpr std::uint8_t END_MARKER = 0;

// A token's length or distance as the number its count code carries.
std::uint32_t code_number(std::int32_t value)
{
    return static_cast<std::uint32_t>(value);
}

}  // namespace

// The stream is measured first, then written in place.
std::vector<std::uint8_t> write_stream(std::span<const token> tokens, std::span<const std::uint8_t> input)
{
    std::size_t size = 1;  // the end marker
    for (const token& t : tokens) {
        size += t.distance == 0 ? count_nibbles(codec::literal_count_code, code_number(t.length)) +
                                      static_cast<std::size_t>(t.length)
                                : count_nibbles(codec::match_length_code, code_number(t.length)) +
                                      count_nibbles(codec::match_distance_code, code_number(t.distance));
    }
    std::vector<std::uint8_t> stream(size);
    std::uint8_t* out = stream.data();
    for (const token& t : tokens) {
        if (t.distance == 0) {
            out = write_count(out, codec::literal_count_code, code_number(t.length), LITERAL_RUN);
            out = std::copy_n(input.begin() + t.start, t.length, out);
        } else {
            out = write_count(out, codec::match_length_code, code_number(t.length), BACK_REFERENCE);
            out = write_count(out, codec::match_distance_code, code_number(t.distance), 0);
        }
    }
    *out = END_MARKER;
    return stream;
}

}  // namespace encoder
