// Decodes arbitrary bytes as the program does (split, decode, pack), with
// each quick loop, and checks the result against the one-nibble-at-a-time
// reference decoder.
#include <algorithm>

#include "codec/nibble_buffer.h"
#include "tests/fuzz/decoder_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The program reads no more than READ_LIMIT bytes of its input.
    const std::size_t n = std::min(size, static_cast<std::size_t>(codec::READ_LIMIT));
    fuzz_support::check_decoding(testing_support::bytes(data, data + n));
    return 0;
}
