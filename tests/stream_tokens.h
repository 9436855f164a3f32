// The tokens of a stream, as the tests build them: appended to a stream of
// nibbles, one an entry, in the codes the encoder writes.
#pragma once

#include <cstdint>

#include "tests/codec_run.h"

namespace testing_support {

// A literal run of the nibbles `literals`.
void append_literal_run(bytes& nibbles, const bytes& literals);

// A back-reference of `length` nibbles from `distance` nibbles back.
void append_back_reference(bytes& nibbles, std::uint32_t length, std::uint32_t distance);

// A literal run of `count` nibbles that seldom repeat: (5i + 1) mod 16.
bytes literal_run(std::uint32_t count);

// A back-reference, alone.
bytes back_reference(std::uint32_t length, std::uint32_t distance);

}  // namespace testing_support
