// Streams of exactly READ_LIMIT bytes that end in given nibbles, behind
// tokens that yield little: the decoder's quick loop then runs up to the
// last nibbles of a full in_buf, while the output stays far from the end of
// out_buf, which would stop it first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "tests/codec_run.h"

namespace testing_support {

// Appends `count` nibbles (not 1) of back-references of length 1, at
// distance 2 (two nibbles: 8 2) and at distance 9 (three: 8 1 0) in turn:
// two decoded nibbles for every five of the stream. They need 9 decoded
// nibbles before them.
void append_low_yield_tokens(bytes& nibbles, std::size_t count);

// A stream of READ_LIMIT bytes: a literal run of 16 nibbles, low-yield
// tokens, then the bytes `tail` (at most READ_LIMIT - 9 of them), whose
// first nibble starts a token.
bytes largest_read_ending_in(std::span<const std::uint8_t> tail);

// The same for a tail of nibbles, one an entry: one of odd length comes
// after a low-yield token of three nibbles.
bytes largest_read_ending_in_nibbles(const bytes& tail);

}  // namespace testing_support
