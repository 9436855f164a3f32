// nib_encode and its bound, over the encoder that nibenc runs.
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <stdexcept>
#include <vector>

#include "codec/count_code.h"
#include "encoder/encoder.h"
#include "lib/api.h"

size_t nib_encode_bound(size_t src_len)
{
    if (src_len > encoder::ENCODE_LIMIT) {
        return 0;
    }
    if (src_len == 0) {
        return 1;  // the end marker, padded
    }
    // One literal run of every nibble: its token nibble with the count's
    // continuation nibbles, the nibbles, the end marker; the smallest
    // stream is never longer.
    const auto count = static_cast<std::uint32_t>(2 * src_len);
    const std::size_t nibbles = 1 + codec::class_of(codec::literal_count_code, count) + 2 * src_len + 1;
    return (nibbles + 1) / 2;
}

nib_status nib_encode(const void* src, size_t src_len, void* dst, size_t dst_cap, size_t* dst_len)
{
    if (dst_len != nullptr) {
        *dst_len = 0;
    }
    if (dst_len == nullptr || (src == nullptr && src_len != 0) || (dst == nullptr && dst_cap != 0)) {
        return NIB_INVALID_ARGUMENT;
    }
    if (src_len > encoder::ENCODE_LIMIT) {
        return NIB_SRC_TOO_LARGE;
    }
    try {
        const std::vector<std::uint8_t> stream =
            encoder::encode(std::span(static_cast<const std::uint8_t*>(src), src_len));
        if (stream.size() > dst_cap) {
            return NIB_DST_TOO_SMALL;
        }
        if (!stream.empty()) {
            std::memcpy(dst, stream.data(), stream.size());
        }
        *dst_len = stream.size();
        return NIB_OK;
    } catch (const std::bad_alloc&) {
        return NIB_OUT_OF_MEMORY;
    } catch (const std::length_error&) {
        // The size was checked above; a vector too long to allocate.
        return NIB_OUT_OF_MEMORY;
    } catch (...) {
        // The encoder throws nothing else; nothing may cross the C API.
        return NIB_OUT_OF_MEMORY;
    }
}
