// The two fixed buffers that hold all the data of one run, and the
// conversions between bytes and nibbles at both ends of the decoding.
//
// A nibble is a value 0..15 kept one to a byte with the upper four bits
// zero. In every byte of a file the high nibble comes first.
#pragma once

#include <cstdint>

namespace codec {

// Entries in `out_buf`: the most nibbles one run can decode.
inline constexpr std::int32_t NIBBLE_CAPACITY = 0x20000;

// The most bytes one run reads from its input.
inline constexpr std::int32_t READ_LIMIT = 0x1FFFD;

// Nibbles `in_buf` holds: every nibble of the largest read.
inline constexpr std::int32_t IN_CAPACITY = 2 * READ_LIMIT;

// Entries of `in_buf` past IN_CAPACITY. Nothing writes them, so like every
// entry at or past in_len they read 0, and the decoder may read a cut-off
// token without checking where in_len is: its codes end at in_len at the
// latest, and its distance nibble lies at most one further.
inline constexpr std::int32_t IN_OVERREAD = 2;

// The raw input bytes, then (after `split_nibbles`) one input nibble an entry.
extern std::uint8_t in_buf[IN_CAPACITY + IN_OVERREAD];
// The decoded nibbles, then (after `pack_nibbles`) the output bytes.
extern std::uint8_t out_buf[NIBBLE_CAPACITY];
// Valid nibbles in `in_buf`.
extern std::int32_t in_len;
// Nibbles written to `out_buf`: also where the decoder writes next.
extern std::int32_t out_len;

// Turns the n bytes in in_buf[0, n) into 2n nibbles in place, high nibble
// first, and sets `in_len` to 2n.
void split_nibbles(std::int32_t n);

// Packs the `out_len` nibbles of `out_buf` two to a byte in place, high
// nibble first, and returns the byte count (out_len + 1) / 2. An odd last
// nibble gets a low nibble of 0.
std::int32_t pack_nibbles();

// Zero-fills what a run has used and sets both counts to 0, so that a
// test or fuzzer can run the codec again as if the program had just started.
void reset_buffers();

}  // namespace codec
