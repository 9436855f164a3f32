// The two fixed buffers that hold all the data of one run, and the
// conversions between bytes and nibbles at both ends of the decoding.
//
// A nibble is a value 0..15 kept one to a byte with the upper four bits
// zero. In every byte of a file the high nibble comes first.
#pragma once

#include <atomic>
#include <cstddef>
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

#if NIBDEC_BUFFER_GUARDS
// The tests' build of the codec (tests/CMakeLists.txt) puts this many
// entries after in_buf and after out_buf, which the codec never reads or
// writes. A test fills them and checks them, and poisons them under
// AddressSanitizer, so that a read or a write past the end of either
// buffer shows: within one struct the sanitizer sees no border of its own.
// The buffers of that build are a type of another name, so that a program
// can link code built for one layout only with a codec built for it.
inline constexpr std::int32_t BUFFER_GUARD = 128;
inline namespace with_guards {
#endif

// All the data of one run. The program keeps one for the whole process; a
// caller that decodes several streams at once keeps one for each. It
// starts zero-filled (a static one is; `nibble_buffers{}` makes one), as
// the decoder needs the IN_OVERREAD entries of in_buf past in_len to read
// 0 (of out_buf it needs nothing past out_len: codec/decoder.h).
struct alignas(64) nibble_buffers {
    // The raw input bytes, then (after `split_nibbles`) one input nibble an entry.
    std::uint8_t in_buf[IN_CAPACITY + IN_OVERREAD];
#if NIBDEC_BUFFER_GUARDS
    std::uint8_t in_guard[BUFFER_GUARD];
#endif
    // The decoded nibbles, then (after `pack_nibbles`) the output bytes.
    alignas(64) std::uint8_t out_buf[NIBBLE_CAPACITY];
#if NIBDEC_BUFFER_GUARDS
    std::uint8_t out_guard[BUFFER_GUARD];
#endif
    // Valid nibbles in `in_buf`.
    std::int32_t in_len;
    // Nibbles written to `out_buf`: also where the decoder writes next.
    std::int32_t out_len;
    // Where decode_stream left the read position (codec/decoder.h).
    std::int32_t stream_end;
};

#if NIBDEC_BUFFER_GUARDS
}  // namespace with_guards
#endif

// A count of the buffers read once, for code that bounds a write by it: one
// load, which the compiler may neither repeat nor replace by another read
// of the count, as it may a plain read where it sees no store to the
// count in between. That matters only in buffers that two threads decode
// in at once, against the rule: another thread may then change the count
// at any time, and a count read twice could be checked as one value and
// used as another. On the targets that nibdec builds for it is the same
// instruction as a plain load.
inline std::int32_t read_once(std::int32_t& count)
{
    return std::atomic_ref<std::int32_t>(count).load(std::memory_order_relaxed);
}

// The conversions come in two builds on x86-64 with NIBDEC_X86_EXTENSIONS:
// one compiled for AVX2, which runs where the processor has it, and the one
// for plain x86-64 (SSE2). Elsewhere there is one, with SSE2 where the
// target has it. The tests run each in turn.
enum class conversion {
    widest,  // what split_nibbles and pack_nibbles run unless told otherwise
    narrow,  // the one for the target's baseline
};

// Turns the n bytes in in_buf[0, n) into 2n nibbles in place, high nibble
// first, and sets `in_len` to 2n.
void split_nibbles(nibble_buffers& buffers, std::int32_t n, conversion choice = conversion::widest);

// The same from src[0, n), which must not overlap the buffers, into
// in_buf[0, 2n): a caller whose bytes are elsewhere splits them in one
// pass, rather than copied into in_buf and then split there.
void split_nibbles_from(nibble_buffers& buffers, const std::uint8_t* src, std::int32_t n,
                        conversion choice = conversion::widest);

// Packs the `out_len` nibbles of `out_buf` two to a byte in place, high
// nibble first, and returns the byte count (out_len + 1) / 2. An odd last
// nibble gets entry out_len as its low nibble, which decode_stream leaves
// at 0.
std::int32_t pack_nibbles(nibble_buffers& buffers, conversion choice = conversion::widest);

// The same into dst[0, dst_cap), which must not overlap the buffers,
// leaving out_buf as it is: a caller that wants the bytes elsewhere packs
// them there in one pass, rather than in place and then copied. Returns
// the byte count, and writes nothing where it is more than dst_cap.
std::int32_t pack_nibbles_to(nibble_buffers& buffers, std::uint8_t* dst, std::size_t dst_cap,
                             conversion choice = conversion::widest);

// Whether the widest conversions are wider than the narrow ones here.
bool has_wide_conversions();

// Zero-fills what a run has used and sets the counts to 0, so that the
// buffers can take the next run as if they were fresh.
void reset_buffers(nibble_buffers& buffers);

}  // namespace codec
