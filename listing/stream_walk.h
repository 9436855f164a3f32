// A walk over the tokens of a stream, as the decoder reads them, without
// decoding: where each token lies, its numbers, the output position it
// decodes at, and what nibdec would say about the stream (the findings).
//
// The walk reads what nibdec reads: the first READ_LIMIT bytes, in which
// nibbles past the end read 0, and the nibble after them where the stream
// reaches the limit without an end marker. Unlike the decoder it goes on
// past a refusal, so that a listing shows the whole stream; only the first
// refusal is a finding, as nibdec stops there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "codec/count_code.h"

namespace listing {

enum class token_kind : std::uint8_t { literal_run, back_reference, end_marker };

// One token. Its nibbles are [start, end) of the stream: the codes, then a
// literal run's literal nibbles. Those at or past the walk's read_nibbles
// are not in what nibdec reads, and read 0.
struct token {
    token_kind kind;
    std::int64_t start;           // its token nibble
    std::int64_t distance_start;  // a back-reference's distance nibble; else code_end
    std::int64_t code_end;        // one past its last code nibble: a literal run's first literal nibble
    std::int64_t end;             // one past its last nibble
    std::int32_t count;           // the literal count or the match length, as the decoder reads it
    std::int32_t distance;        // the match distance; 0 for the other kinds
    std::int64_t out;             // the output nibble it decodes at
};

enum class finding_kind : std::uint8_t {
    // What makes nibdec refuse the stream.
    distance_out_of_range,  // a back-reference reaches outside the nibbles decoded before it
    output_overflow,        // the stream decodes to more than NIBBLE_CAPACITY nibbles
    no_end_marker_in_read,  // IN goes on past the read, and the stream has no end marker within it
    // What nibdec accepts, but a user should hear about.
    cut_off,         // the last token runs past the end of IN: IN may be cut short
    no_end_marker,   // the stream ends with IN, without an end marker
    trailing_bytes,  // bytes of IN follow the stream's end marker
};

bool is_refusal(finding_kind kind);

// A finding, said after the token it concerns (-1: before any token).
struct finding {
    finding_kind kind;
    std::ptrdiff_t token;
};

struct stream_walk {
    std::span<const std::uint8_t> bytes;  // IN from the stream's start on, as far as it is held
    std::vector<std::uint8_t> nibbles;    // what nibdec reads, one nibble an entry, then IN_OVERREAD zeros
    std::vector<token> tokens;            // in stream order; an end marker is the last
    std::vector<finding> findings;        // at most one of each kind, in listing order
    std::int64_t size;                    // bytes of IN from the stream's start on
    std::int64_t read_nibbles;            // nibbles nibdec reads: twice min(size, READ_LIMIT)
    std::int64_t stream_bytes;            // bytes the stream occupies: data lines start there
    std::int64_t decoded;                 // output nibbles after the last token, refused ones counted
    std::int64_t missing;                 // nibbles of the last token past read_nibbles
    bool has_end_marker;
    int pad;  // the nibble after an end marker that is the high nibble of its byte; -1 where there is none

    std::int64_t trailing_bytes() const { return size - stream_bytes; }
};

// Walks the stream of an IN that has `size` bytes from the stream's start
// on, of which `bytes` holds the first READ_LIMIT + 1 at least, or all
// where there are fewer: all that the walk and its findings look at. The
// bytes must outlive the walk; the listing's data lines need all of them.
stream_walk walk_stream(std::span<const std::uint8_t> bytes, std::int64_t size);

// Walks the stream held in `bytes`, IN from the stream's start on, all of
// it.
stream_walk walk_stream(std::span<const std::uint8_t> bytes);

// Codes of at most this many continuation nibbles carry their number with
// no wrap-around: each such number has that one code and no other, which
// is the one the encoder's count writer writes. A token with a longer code
// is listed with its code as it stands.
inline constexpr unsigned PLAIN_CONTINUATIONS = 9;
static_assert(codec::class_last(codec::literal_count_code, PLAIN_CONTINUATIONS) < 0x80000000U &&
              codec::class_last(codec::match_length_code, PLAIN_CONTINUATIONS) < 0x80000000U &&
              codec::class_last(codec::match_distance_code, PLAIN_CONTINUATIONS) < 0x80000000U);

// Whether the stream's token `t` needs its code written out to be
// rebuilt: one of its codes has ten or more continuation nibbles, where
// the count code wraps around and a number no longer has one code only.
bool has_long_code(const token& t);

// The nibbles of `t` that lie past the read.
std::int64_t missing_nibbles(const stream_walk& walk, const token& t);

}  // namespace listing
