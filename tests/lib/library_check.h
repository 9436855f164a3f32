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

// What a call into `dst_cap` bytes at `dst` that returned `status`,
// `dst_len` and `src_used` did otherwise than `expected`, or "": a
// dst_cap below the output must give NIB_DST_TOO_SMALL, and a refusal
// nothing.
std::string result_fault(const expectation& expected, std::size_t dst_cap, nib_status status, std::size_t dst_len,
                         std::size_t src_used, const std::uint8_t* dst);

// The first fault that `fault_at(dst_cap)` tells at a dst_cap of the
// output's size, one below it and far above it, led by its dst_cap, or "".
template <class FaultAt>
std::string fault_at_each_dst_cap(const expectation& expected, FaultAt&& fault_at)
{
    const std::size_t size = expected.output.size();
    for (const std::size_t dst_cap : {size, size == 0 ? 0 : size - 1, size + 70000}) {
        if (std::string fault = fault_at(dst_cap); !fault.empty()) {
            return "dst_cap " + std::to_string(dst_cap) + ": " + fault;
        }
    }
    return "";
}

// What nib_decode, in `workspace` (NULL: its own), did otherwise than
// `expected`, at each dst_cap, or nib_stream_info, or "" where both agreed
// every time.
std::string disagreement(void* workspace, const bytes& src, const expectation& expected);

}  // namespace library_support
