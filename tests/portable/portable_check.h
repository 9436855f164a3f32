// The check that nib_decode_packed gives what nib_decode must give for a
// src (library_support::expected_of: the reference decoder and nibdec's
// read rule), at a dst_cap of the result, one below it and far above it,
// with src and dst each in memory of its own between canary bytes and
// guard pages, so that a read outside src or a write outside dst shows;
// and in place, with the margin that nib_decode_margin tells.
// The portable decoder's differential test and its fuzz target share it.
#pragma once

#include <string>

#include "tests/lib/library_check.h"

namespace portable_support {

using library_support::bytes;

// What nib_decode_packed did otherwise than `expected`, or "" where it
// agreed at every dst_cap.
std::string disagreement(const bytes& src, const library_support::expectation& expected);

// The same in place: nib_decode_margin's status must be `expected`'s; for
// a stream that decodes, src at the end of a buffer of size + margin
// bytes must decode into its start as elsewhere, and with a byte less be
// refused, the buffer's neighbours untouched either way. A refused stream
// keeps its refusal in place, in a buffer that holds it alone.
std::string in_place_disagreement(const bytes& src, const library_support::expectation& expected);

}  // namespace portable_support
