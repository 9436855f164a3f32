// Puts arbitrary bytes at the end of a largest read, behind low-yield
// tokens (tests/largest_read.h), so that the decoder's quick loop runs up
// to them and they meet it and the careful loop at the physical end of a
// full in_buf; decodes the stream with each quick loop and checks it
// against the reference decoder. Input past MAX_TAIL bytes is not used.
#include <algorithm>

#include "codec/nibble_buffer.h"
#include "tests/fuzz/decoder_check.h"
#include "tests/largest_read.h"

namespace {

// All of the read but the literal run before the low-yield tokens.
constexpr auto MAX_TAIL = static_cast<std::size_t>(codec::READ_LIMIT - 9);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz_support::check_decoding(testing_support::largest_read_ending_in({data, std::min(size, MAX_TAIL)}));
    return 0;
}
