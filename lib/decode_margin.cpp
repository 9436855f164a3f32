// nib_decode_margin: the margin of a stream in the portable decoder's
// in-place layout (codec/in_place.h).
#include <cstdint>

#include "codec/in_place.h"
#include "lib/api.h"
#include "lib/status_of.h"

// Stores 0 before anything is checked and a found margin only on ok, so that a caller whose call
// fails reads no stale value.
nib_status nib_decode_margin(const void* src, size_t src_len, size_t* margin)
{
    if (margin != nullptr) {
        *margin = 0;
    }
    if (margin == nullptr || (src == nullptr && src_len != 0)) {
        return NIB_INVALID_ARGUMENT;
    }
    // An empty stream may come with a null src, which is thus kept from margin_of; its margin is
    // the 0 already stored.
    if (src_len == 0) {
        return NIB_OK;
    }
    const codec::in_place_margin found = codec::margin_of(static_cast<const std::uint8_t*>(src), src_len);
    if (found.status == codec::decode_status::ok) {
        *margin = found.margin;
    }
    return lib::status_of(found.status);
}
