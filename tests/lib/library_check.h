// What nib_decode must give for a src, worked out from the one-nibble-at-a-
// time reference decoder and the read rule of nibdec, and the check that it
// does, at a dst_cap of the result, one below it and far above it, and
// that nib_stream_info tells the same of it. The library's differential
// test and its fuzz target share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "nibdec.h"

namespace library_support {

using bytes = std::vector<std::uint8_t>;

struct expectation {
    nib_status status;
    bytes output;          // empty on a refusal
    std::size_t src_used;  // 0 on a refusal
    nib_stream_end end;    // how the stream ends: NIB_END_READ_LIMIT for NIB_NO_END_MARKER
};

expectation expected_of(const bytes& src);

// What nib_decode, in `workspace` (NULL: its own), did otherwise than
// `expected`, at each dst_cap, or nib_stream_info, or "" where both agreed
// every time.
std::string disagreement(void* workspace, const bytes& src, const expectation& expected);

}  // namespace library_support
