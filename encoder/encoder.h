// The compressor: turns bytes into the smallest stream that the decoder
// decodes back to them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace encoder {

// The most bytes one input may hold: what the decoder's output room holds.
inline constexpr std::size_t ENCODE_LIMIT = 65536;

// The stream's bytes, high nibble first. The stream is one of the fewest
// nibbles that decode to `input`, and of those one of the fewest tokens; it
// ends with the end marker, and an odd nibble count is padded with a 0
// nibble after it. Throws std::length_error for an input over ENCODE_LIMIT,
// and std::bad_alloc where memory runs out.
//
// For an input of n bytes it holds at most 82 * n bytes + 540 KiB of memory
// at a time (under 6 MB at ENCODE_LIMIT, of which files of that size use
// about 5.7 MB). For each input byte: its 2 nibbles, 31 bytes of suffix
// index and distance windows, 8 of the longest match of each position with
// an earlier one, under 1 of the newest visited suffix of each block of
// ranks, 32 of parse nodes and at most 8 of the starts of literal runs the
// parse looks at; and 273 KiB of the match finder's newest position of
// each 2, 3 and 4 nibbles. The suffix sort's scratch
// space, at most 66 bytes an input byte with the index, is freed before
// the parse takes its nodes. Where the input repeats little and the chains
// of positions that start alike take the suffix index's place, it holds
// less: 26 bytes an input byte for the nibbles and the chains, with the
// same parse nodes, starts and tables, and 256 KiB for counting the pairs
// of alike positions before. Its time grows about linearly
// with n: the suffix sort is linear, each position costs a bounded
// number of word operations, and the chains are taken only where their
// steps number at most four a position.
std::vector<std::uint8_t> encode(std::span<const std::uint8_t> input);

// The most memory that encode holds at a time for an input of n bytes: the
// bound above.
constexpr std::size_t encode_memory_bound(std::size_t n)
{
    return 82 * n + 540 * 1024;
}

// The same at nibble granularity: `nibbles` holds one nibble (0..15) an
// entry, at most 2 * ENCODE_LIMIT of them, and so does the result, which
// is the stream unpacked.
std::vector<std::uint8_t> encode_nibbles(std::span<const std::uint8_t> nibbles);

}  // namespace encoder
