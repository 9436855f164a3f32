// nib_decode_packed on arbitrary bytes, against the reference decoder, at
// a dst_cap of the result, one below and far above it, and in place with
// the margin that nib_decode_margin tells and with a byte less: the bytes
// alone, and followed by more of them.
#include <algorithm>
#include <cstdint>

#include "tests/fuzz/fuzz_check.h"
#include "tests/portable/portable_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    library_support::bytes src(data, data + size);
    for (int round = 0; round < 2; ++round) {
        const library_support::expectation expected = library_support::expected_of(src);
        fuzz_support::require(portable_support::disagreement(src, expected).empty(),
                              "nib_decode_packed agrees with the reference decoder at every dst_cap");
        fuzz_support::require(portable_support::in_place_disagreement(src, expected).empty(),
                              "nib_decode_packed decodes in place with nib_decode_margin's margin, and not with less");
        src.insert(src.end(), data, data + std::min<std::size_t>(size, 64));
    }
    return 0;
}
