// What the fuzz targets share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// The entry point of every fuzz target: libFuzzer calls it once per input,
// and so does the replay program that runs a corpus without libFuzzer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz_support {

// A broken invariant is a finding: name it, then abort, so that the fuzzer
// keeps the input and the replay program fails.
inline void require(bool holds, const char* invariant)
{
    if (!holds) {
        std::fprintf(stderr, "broken invariant: %s\n", invariant);
        std::abort();
    }
}

}  // namespace fuzz_support
