// Runs the codec over a whole input as the program does: the raw bytes go
// into in_buf, then split, decode and pack.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "codec/decoder.h"
#include "codec/nibble_buffer.h"

namespace testing_support {

using bytes = std::vector<std::uint8_t>;

struct decoded {
    codec::decode_status status;
    bytes output;  // the packed output bytes; empty for a refused stream
};

// A run's buffers on the heap, zero-filled as a fresh process has them,
// and in the programs built with the codec's guards (NIBDEC_BUFFER_GUARDS,
// codec/nibble_buffer.h), those filled with GUARD_PATTERN and, under
// AddressSanitizer, poisoned.
std::unique_ptr<codec::nibble_buffers> fresh_buffers();

#if NIBDEC_BUFFER_GUARDS
// What the guards hold: back-references of length 1 at distance 2, one
// nibble an entry, so that a loop reading past in_buf as if it were more of
// the stream decodes something other than the nibbles there.
inline constexpr std::uint8_t GUARD_PATTERN[2] = {0x8, 0x2};

// Whether both guards still hold GUARD_PATTERN: nothing wrote past the end
// of in_buf or out_buf. Fills them again for the next test.
bool guards_intact(codec::nibble_buffers& buffers);
#endif

// The buffers that the helpers below decode in, one instance for the test
// program, reset before each use.
codec::nibble_buffers& test_buffers();

// Puts `input` (at most READ_LIMIT bytes) into in_buf, splits and decodes
// it with the quick loop chosen, starting from zero-filled buffers as a
// fresh process does. The decoded nibbles are left in out_buf[0, out_len).
codec::decode_status split_and_decode(codec::nibble_buffers& buffers, const bytes& input,
                                      codec::quick_loop loop = codec::quick_loop::window);

// split_and_decode in test_buffers(), then the packing.
decoded decode_bytes(const bytes& input, codec::quick_loop loop = codec::quick_loop::window);

// Every quick loop, for the parameterised tests, whose names must be the
// same everywhere; where the processor or the build lacks one, another
// runs in its place (codec/decoder.h).
inline constexpr codec::quick_loop every_quick_loop[] = {codec::quick_loop::window, codec::quick_loop::bmi2,
                                                         codec::quick_loop::portable};

// The quick loops that differ in this build on this processor: the
// portable one, and the BMI2 one and the window loop where they are here.
// A test that only needs each loop to run once takes these; one whose
// cases must be named alike everywhere takes every_quick_loop.
std::vector<codec::quick_loop> quick_loops_here();

// The conversions that differ here: the narrow one, and the widest where
// it is wider.
std::vector<codec::conversion> conversions_here();

// "window", "bmi2" or "portable", for a test's name.
const char* quick_loop_name(codec::quick_loop loop);

// "widest" or "narrow", for a test's name.
const char* conversion_name(codec::conversion choice);

// "4A BE 20" -> {0x4A, 0xBE, 0x20}; blanks are ignored.
bytes from_hex(const std::string& hex);

// {0x4A, 0xBE} -> "4A BE"
std::string to_hex(const bytes& data);

}  // namespace testing_support

namespace codec {

// A failing test with a quick loop among its parameters names it.
void PrintTo(quick_loop loop, std::ostream* os);

// And one with a conversion among them names it.
void PrintTo(conversion choice, std::ostream* os);

}  // namespace codec
