// nib_decode: the decoder that nibdec runs, on the caller's buffers.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>

#include "codec/decoder.h"
#include "codec/nibble_buffer.h"
#include "lib/api.h"

namespace {

// The workspace: room for the decoder's buffers.
struct workspace {
    std::uint8_t in_buf[codec::IN_CAPACITY + codec::IN_OVERREAD];
    std::uint8_t out_buf[codec::NIBBLE_CAPACITY];
    std::int32_t counts[3];
};

std::mutex decoder_lock;

nib_status status_of(codec::decode_status status)
{
    switch (status) {
    case codec::decode_status::ok:
        return NIB_OK;
    case codec::decode_status::distance_out_of_range:
        return NIB_BAD_DISTANCE;
    case codec::decode_status::output_overflow:
        return NIB_OUTPUT_OVERFLOW;
    }
    return NIB_BAD_DISTANCE;
}

struct result {
    nib_status status;
    std::size_t dst_len;
    std::size_t src_used;
};

result decode(const std::uint8_t* src, std::size_t src_len, std::uint8_t* dst, std::size_t dst_cap)
{
    const std::lock_guard lock(decoder_lock);
    codec::reset_buffers();
    const bool goes_on = src_len > static_cast<std::size_t>(codec::READ_LIMIT);
    const auto n = goes_on ? codec::READ_LIMIT : static_cast<std::int32_t>(src_len);
    if (n > 0) {
        std::memcpy(codec::in_buf, src, static_cast<std::size_t>(n));
    }
    codec::split_nibbles(n);
    const nib_status status = status_of(codec::decode_stream());
    if (status != NIB_OK) {
        return {status, 0, 0};
    }
    const bool has_end_marker = codec::stream_end < codec::in_len;
    const bool ends_at_the_limit = goes_on && codec::stream_end == codec::in_len && (src[codec::READ_LIMIT] >> 4) == 0;
    if (goes_on && !has_end_marker && !ends_at_the_limit) {
        return {NIB_NO_END_MARKER, 0, 0};
    }
    const std::size_t used = has_end_marker      ? static_cast<std::size_t>(codec::stream_end / 2 + 1)
                             : ends_at_the_limit ? static_cast<std::size_t>(n) + 1
                                                 : static_cast<std::size_t>(n);
    const auto m = static_cast<std::size_t>(codec::pack_nibbles());
    if (m > dst_cap) {
        return {NIB_DST_TOO_SMALL, 0, 0};
    }
    if (m > 0) {
        std::memcpy(dst, codec::out_buf, m);
    }
    return {NIB_OK, m, used};
}

}  // namespace

size_t nib_workspace_size(void)
{
    return sizeof(workspace);
}

nib_status nib_decode(void* workspace_memory, const void* src, size_t src_len, void* dst, size_t dst_cap,
                      size_t* dst_len, size_t* src_used)
{
    if (dst_len != nullptr) {
        *dst_len = 0;
    }
    if (src_used != nullptr) {
        *src_used = 0;
    }
    if (dst_len == nullptr || (src == nullptr && src_len != 0) || (dst == nullptr && dst_cap != 0) ||
        reinterpret_cast<std::uintptr_t>(workspace_memory) % alignof(workspace) != 0) {
        return NIB_INVALID_ARGUMENT;
    }
    const result decoded =
        decode(static_cast<const std::uint8_t*>(src), src_len, static_cast<std::uint8_t*>(dst), dst_cap);
    *dst_len = decoded.dst_len;
    if (src_used != nullptr) {
        *src_used = decoded.src_used;
    }
    return decoded.status;
}
