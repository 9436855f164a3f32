// nib_decode on arbitrary bytes, against the reference decoder, at a
// dst_cap of the result, one below and far above it: the bytes alone, and
// followed by more of them (what follows a stream changes nothing but
// src_used's meaning). One workspace serves every input, as a caller's
// would, and starts full of what no decoding leaves.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "nibdec.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/lib/library_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static std::vector<std::uint8_t> workspace(nib_workspace_size() + 1, 0xEE);
    // At an odd address for every other input.
    void* const at = workspace.data() + size % 2;
    library_support::bytes src(data, data + size);
    for (int round = 0; round < 2; ++round) {
        fuzz_support::require(library_support::disagreement(at, src, library_support::expected_of(src)).empty(),
                              "nib_decode agrees with the reference decoder at every dst_cap");
        src.insert(src.end(), data, data + std::min<std::size_t>(size, 64));
    }
    return 0;
}
