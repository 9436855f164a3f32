// Streams of exactly READ_LIMIT bytes that end in given nibbles, behind
// tokens that yield little: the decoder's quick loop then runs up to the
// last nibbles of a full in_buf, while the output stays far from the end of
// out_buf, which would stop it first. The unit tests build them here; the
// tests that run the programs, and the fuzz seeds, take them from
// largest_read_fixture, which writes what these functions build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <vector>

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

// The bytes of a tail of nibbles, one an entry, as largest_read_ending_in
// takes them: one of odd length comes after a low-yield token of three
// nibbles.
bytes tail_bytes(const bytes& tail);

// largest_read_ending_in(tail_bytes(tail)).
bytes largest_read_ending_in_nibbles(const bytes& tail);

// A token, or the start of one, for the end of a largest read.
struct token_shape {
    const char* name;
    bytes nibbles;
};

// A shape in a failing test's message: its name.
void PrintTo(const token_shape& shape, std::ostream* os);

// The shapes the end of a largest read meets: literal runs copied at once,
// in quick copies and in chunks; back-references whose codes or copies
// reach past the code word; a count whose continuations are open where the
// end cuts it; the end marker.
const std::vector<token_shape>& largest_read_shapes();

// The tail that puts `shape` `from_end` nibbles before the end of the
// input: cut off by the end where it is longer, and followed by low-yield
// tokens where it is shorter (or by a back-reference whose distance nibble
// is missing, where one nibble is left).
bytes tail_at(const bytes& shape, std::size_t from_end);

}  // namespace testing_support
