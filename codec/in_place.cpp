#include "codec/in_place.h"

#include <algorithm>

#include "codec/count_code.h"
#include "codec/nibble_buffer.h"

namespace codec {
namespace {

// The stream's tokens, walked as the portable decoder reads them, and the
// least lead the writes need.
class walk {
public:
    walk(const std::uint8_t* src, std::size_t src_len)
        : src_(src), read_(std::min<std::size_t>(src_len, static_cast<std::size_t>(READ_LIMIT)))
    {
    }

    // Walks to the end marker, the end of the read or a refusal.
    decode_status tokens()
    {
        while (true) {
            const std::uint32_t t = take();
            if (t == 0) {
                return decode_status::ok;  // the end marker, or past the end of the read
            }
            const bool back = (t & 8) != 0;
            const std::uint32_t count = number(t, back ? match_length_code : literal_count_code);
            const std::uint32_t distance = back ? number(take(), match_distance_code) : 0;
            if (static_cast<std::int32_t>(count) <= 0) {
                continue;
            }
            if (back && (static_cast<std::int32_t>(distance) < 1 || distance > out_)) {
                return decode_status::distance_out_of_range;
            }
            if (out_ + count > static_cast<std::uint64_t>(NIBBLE_CAPACITY)) {
                return decode_status::output_overflow;
            }
            for (std::uint32_t k = 0; k < count; ++k) {
                if (!back) {
                    take();
                }
                write();
            }
        }
    }

    std::uint64_t next() const { return next_; }
    std::uint64_t decoded() const { return out_; }
    std::int64_t least_lead() const { return least_lead_; }
    std::size_t read() const { return read_; }

private:
    // Nibble next_ of the stream, 0 past the read, and next_ moved on.
    std::uint32_t take()
    {
        const std::uint64_t i = next_++;
        if (i / 2 >= read_) {
            return 0;
        }
        const std::uint8_t byte = src_[i / 2];
        return i % 2 == 0 ? byte >> 4 : byte & 0x0FU;
    }

    // A number of the count code whose first nibble is `first`, modulo
    // 2^32 (codec/count_reader.h).
    std::uint32_t number(std::uint32_t first, count_code code)
    {
        std::uint32_t nibble = first;
        std::uint32_t value = (nibble >> 1) & ((1U << code.width) - 1);
        std::uint32_t base = code.base;
        std::uint32_t class_size = 1U << code.width;
        while ((nibble & 1) != 0) {
            base += class_size;
            class_size *= 8;
            nibble = take();
            value = value * 8 + (nibble >> 1);
        }
        return value + base;
    }

    void write()
    {
        if (out_ % 2 == 0 && next_ / 2 < read_) {
            least_lead_ = std::max(least_lead_, static_cast<std::int64_t>(out_ / 2 + 1) - static_cast<std::int64_t>(next_ / 2));
        }
        ++out_;
    }

    const std::uint8_t* src_;
    std::size_t read_;
    std::uint64_t next_ = 0;
    std::uint64_t out_ = 0;
    // The stream may start at the buffer's start at least (lead 0).
    std::int64_t least_lead_ = 0;
};

}  // namespace

in_place_margin margin_of(const std::uint8_t* src, std::size_t src_len)
{
    walk w(src, src_len);
    const decode_status status = w.tokens();
    if (status != decode_status::ok) {
        return {status, 0};
    }
    // The walk's last take was past the end marker's nibble, or past the
    // read: one nibble past where the last token ended, more where it was
    // cut off.
    const std::uint64_t read_nibbles = 2 * static_cast<std::uint64_t>(w.read());
    if (w.next() > read_nibbles && src_len > w.read()) {
        const bool ends_at_the_limit = w.next() == read_nibbles + 1 && (src[w.read()] >> 4) == 0;
        if (!ends_at_the_limit) {
            return {decode_status::no_end_marker, 0};
        }
    }
    // size + margin = lead + src_len, with the margin 0 at least.
    const auto size = static_cast<std::int64_t>((w.decoded() + 1) / 2);
    const std::int64_t margin = w.least_lead() + static_cast<std::int64_t>(src_len) - size;
    return {decode_status::ok, static_cast<std::size_t>(std::max<std::int64_t>(margin, 0))};
}

}  // namespace codec
