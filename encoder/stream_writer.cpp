#include "encoder/stream_writer.h"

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

std::vector<std::uint8_t> write_stream(std::span<const token> tokens, std::span<const std::uint8_t> input)
{
    std::vector<std::uint8_t> stream;
    stream.reserve(input.size() + input.size() / 2 + 2);
    for (const token& t : tokens) {
        if (t.distance == 0) {
            append_count(stream, codec::literal_count_code, code_number(t.length), LITERAL_RUN);
            const auto literals = input.subspan(static_cast<std::size_t>(t.start), static_cast<std::size_t>(t.length));
            stream.insert(stream.end(), literals.begin(), literals.end());
        } else {
            append_count(stream, codec::match_length_code, code_number(t.length), BACK_REFERENCE);
            append_count(stream, codec::match_distance_code, code_number(t.distance), 0);
        }
    }
    stream.push_back(END_MARKER);
    return stream;
}

}  // namespace encoder
