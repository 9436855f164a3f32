// nib_decode: the decoder that nibdec runs, one run in the caller's
// workspace.
#include <cstdint>
#include <new>

#include "codec/decoder.h"
#include "codec/nibble_buffer.h"
#include "codec/read_limit.h"
#include "lib/api.h"
#include "lib/status_of.h"

namespace {

// The workspace holds one nibble_buffers at its first suitably aligned
// byte, so that any memory of nib_workspace_size() bytes serves.
constexpr std::size_t WORKSPACE_SIZE = sizeof(codec::nibble_buffers) + alignof(codec::nibble_buffers) - 1;

codec::nibble_buffers& buffers_in(void* workspace)
{
    const auto address = reinterpret_cast<std::uintptr_t>(workspace);
    const std::uintptr_t skip =
        (alignof(codec::nibble_buffers) - address % alignof(codec::nibble_buffers)) % alignof(codec::nibble_buffers);
    // The workspace's bytes become the buffers; as their entries are bytes
    // and the counts are set before they are read, nothing of what the
    // memory held before is read as a value of another type.
    return *new (static_cast<std::uint8_t*>(workspace) + skip) codec::nibble_buffers;
}

struct result {
    nib_status status;
    std::size_t dst_len;
    std::size_t src_used;
};

// One run, as nibdec's (codec::decode_bytes), in a workspace that may hold
// anything, what an earlier call left or what the caller's memory held;
// then the packing, straight into dst.
//
// Two calls in one workspace at once break the rule of nibdec.h, and may
// give wrong bytes, but write nothing outside the workspace and dst: what
// this call splits into in_buf, and where it clears past the read, is
// sized by its own src_len; the decoder and the packing keep to the
// buffers whatever the counts hold when another call changes them; and the
// packed size, read once, is checked against dst_cap before the packing
// into dst.
result decode(void* workspace, const std::uint8_t* src, std::size_t src_len, std::uint8_t* dst, std::size_t dst_cap)
{
    codec::nibble_buffers& buffers = buffers_in(workspace);
    const codec::run run = codec::decode_bytes(buffers, src, src_len);
    const nib_status status = lib::status_of(run.status);
    if (status != NIB_OK) {
        return {status, 0, 0};
    }
    const auto m = static_cast<std::size_t>(codec::pack_nibbles_to(buffers, dst, dst_cap));
    if (m > dst_cap) {
        return {NIB_DST_TOO_SMALL, 0, 0};
    }
    return {NIB_OK, m, static_cast<std::size_t>(run.bytes_used())};
}

}  // namespace

size_t nib_workspace_size(void)
{
    return WORKSPACE_SIZE;
}

nib_status nib_decode_sized(void* workspace, size_t workspace_size, const void* src, size_t src_len, void* dst,
                            size_t dst_cap, size_t* dst_len, size_t* src_used)
{
    if (workspace == nullptr || workspace_size < WORKSPACE_SIZE) {
        if (dst_len != nullptr) {
            *dst_len = 0;
        }
        if (src_used != nullptr) {
            *src_used = 0;
        }
        return NIB_INVALID_ARGUMENT;
    }
    return nib_decode(workspace, src, src_len, dst, dst_cap, dst_len, src_used);
}

nib_status nib_decode(void* workspace, const void* src, size_t src_len, void* dst, size_t dst_cap, size_t* dst_len,
                      size_t* src_used)
{
    if (dst_len != nullptr) {
        *dst_len = 0;
    }
    if (src_used != nullptr) {
        *src_used = 0;
    }
    if (dst_len == nullptr || (src == nullptr && src_len != 0) || (dst == nullptr && dst_cap != 0)) {
        return NIB_INVALID_ARGUMENT;
    }
    void* const own_workspace = workspace == nullptr ? ::operator new(WORKSPACE_SIZE, std::nothrow) : nullptr;
    if (workspace == nullptr && own_workspace == nullptr) {
        return NIB_OUT_OF_MEMORY;
    }
    const result decoded =
        decode(workspace != nullptr ? workspace : own_workspace, static_cast<const std::uint8_t*>(src), src_len,
               static_cast<std::uint8_t*>(dst), dst_cap);
    ::operator delete(own_workspace);
    *dst_len = decoded.dst_len;
    if (src_used != nullptr) {
        *src_used = decoded.src_used;
    }
    return decoded.status;
}
