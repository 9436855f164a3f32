// The window loop, on x86-64 processors with AVX2, MOVBE and a fast BMI2:
// before the quick loop, the tokens far from both buffer ends are taken a
// window of WINDOW_NIBBLES at a time (codec/x86/code_window.h). The flags
// of the whole window give, for a row of back-references, where each of
// them ends before any is decoded, so the processor need not finish reading
// one token's codes to find the next. The quick loop, one token after the
// other, waits on every token for its word to load and its ends to be
// found.
//
// It earns its keep only on token-dense streams, as other encoders make
// them. In the decoder's benchmark (decoder_bench against decoder_bench
// --quick_loop=bmi2) the greedy encoder's streams decode about twice as
// fast with it: random.bin's in 92 µs against 185, matches.bin's in 66
// against 110. On nibenc's own streams, whose rows of back-references are
// short, the two differ by less than the run-to-run spread.
//
// Where a window starts with a row of BACK_REFERENCE_ROW, the loop decodes
// exactly those, with no branch on how many the window holds, and the next
// window starts after them. Where it starts with SHORT_ROW but not
// BACK_REFERENCE_ROW, it decodes exactly SHORT_ROW. Where it does not
// start with a row, the quick loop takes the tokens of the next ONE_BY_ONE
// nibbles. A window loop that went on one by one to the next literal run,
// and read it itself, lost to the quick loop on streams of short rows
// between literal runs: in a fresh process the branch predictor has
// learnt nothing.
#include "codec/x86/window_loop.h"

#if NIBDEC_X86_DISPATCH
#include <immintrin.h>

#include <cassert>
#include <cstdint>

#include "codec/code_word.h"
#include "codec/quick_loop.h"
#include "codec/token_copy.h"
#include "codec/x86/code_window.h"

namespace codec {
namespace {

inline constexpr std::int32_t BACK_REFERENCE_ROW = 10;
inline constexpr std::int32_t SHORT_ROW = 7;
inline constexpr std::int32_t ONE_BY_ONE = 4 * WINDOW_NIBBLES;

// The window loop's margins, for a window whose first nibble is at the
// read position p, with out_len nibbles decoded before it:
//
// - It reads in_buf[p, p + WINDOW_READ) at most: the window's flags,
//   WINDOW_NIBBLES entries from p, and the code word of each token of the
//   row, WORD_NIBBLES entries from at most p + WINDOW_NIBBLES - 1.
// - It writes out_buf[out_len, out_len + WINDOW_WRITE) at most: each of
//   the row's quick copies writes QUICK_COPY entries from out_len and adds
//   at most as many to it. What the last one leaves past the new out_len
//   is what a quick copy of the quick loop leaves. A token it hands on to
//   the chunked copies is checked there, and the window ends with it.
//
// The loop runs only where all of that lies before in_len and in out_buf.
// Between its windows the quick loop keeps its own margins.
inline constexpr std::int32_t WINDOW_READ = WINDOW_NIBBLES - 1 + WORD_NIBBLES;
inline constexpr std::int32_t WINDOW_WRITE = BACK_REFERENCE_ROW * QUICK_COPY;
static_assert(2 * BACK_REFERENCE_ROW <= WINDOW_NIBBLES, "a window can hold a row");
static_assert(SHORT_ROW < BACK_REFERENCE_ROW, "the row of WINDOW_WRITE is the longest");
static_assert(WINDOW_WRITE <= NIBBLE_CAPACITY, "a row's copies fit in out_buf");
static_assert(QUICK_COPY == sizeof(__m256i), "move_quick_copy is one quick copy");

// QUICK_COPY entries from `from` to `to` in one load and one store. It is
// correct where the source ends before `to`. Where it does not, it is
// correct for the entries that lie before `to`.
[[gnu::target("avx2")]] inline void move_quick_copy(std::uint8_t* to, const std::uint8_t* from)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)));
}

// Where the window loop is: the read position and out_len (64 bits wide,
// as the addresses they index), and the status of the last copy.
struct window_cursor {
    std::int32_t p;
    std::uint64_t decoded;
    decode_status status;
};

// Where the window starts with a row of `row` back-references, the last
// of its 2 * row code ends; otherwise 0. The row is there when those ends
// all lie before the window's first token nibble that is not a
// back-reference's: paired up, they end `row` of them.
template <std::int32_t row>
[[gnu::target("bmi,bmi2")]] inline std::uint64_t row_end_of(const window_flags& flags, std::uint64_t not_back_reference)
{
    const std::uint64_t row_end = _pdep_u64(std::uint64_t{1} << (2 * row - 1), flags.ends);
    return row_end != 0 && not_back_reference > _tzcnt_u64(row_end) ? row_end : 0;
}

// Decodes the row of `row` back-references that the window starts with,
// whose codes end at the set bits of second_ends, the last at the lowest
// bit of row_end, and moves the cursor past them. Returns whether the next
// window follows. The row ends early at a back-reference whose codes do not
// fit in its word, which it hands to the quick loop, and at one that
// cannot take the quick copy, which goes to the chunked copies: they check
// both buffer ends themselves, and the next window checks its margins
// again. Codes that do not fit leave the shape no distance (0, out of
// range): the quick copy then refuses the token, and only then is it asked
// why. in_len is the one that the loop read, for the assert: not read from
// the buffers again, where it might have changed (in buffers that two
// threads decode in at once, against the rule).
template <std::int32_t row>
[[gnu::target("avx2,bmi,bmi2,movbe"), gnu::always_inline]] inline bool window_row(
    nibble_buffers& b, window_cursor& cursor, const std::uint8_t* window, const window_flags& flags,
    std::uint64_t second_ends, std::uint64_t row_end, [[maybe_unused]] std::int32_t in_len)
{
    std::uint64_t s = 0;  // where the next back-reference starts in the window
    for (std::int32_t i = 0; i < row; ++i) {
        const std::uint64_t start = s;
        assert(cursor.p + static_cast<std::int32_t>(start) + WORD_NIBBLES <= in_len);
        const token_shape& shape = shape_of(flags.ends >> start);
        const std::uint64_t ordered = stream_ordered(code_word(window + start));
        const std::uint64_t length = number_of(ordered, shape.length_mask, shape.length_first);
        const std::uint64_t distance = number_of(ordered, shape.distance_mask, shape.distance_first);
        s = _tzcnt_u64(second_ends) + 1;
        if (__builtin_expect(length <= QUICK_COPY, 1) && __builtin_expect(distance >= length, 1) &&
            __builtin_expect(distance - 1 < cursor.decoded, 1)) {
            assert(cursor.decoded + QUICK_COPY <= NIBBLE_CAPACITY);
            move_quick_copy(b.out_buf + cursor.decoded, b.out_buf + (cursor.decoded - distance));
            cursor.decoded += length;
            second_ends = _blsr_u64(second_ends);
            continue;
        }
        if (s - start > WORD_NIBBLES) {
            cursor.p += static_cast<std::int32_t>(start);
            return false;
        }
        cursor.p += static_cast<std::int32_t>(s);
        b.out_len = static_cast<std::int32_t>(cursor.decoded);
        cursor.status = copy_match(b, static_cast<std::int32_t>(length), static_cast<std::int32_t>(distance));
        cursor.decoded = static_cast<std::uint64_t>(b.out_len);
        return cursor.status == decode_status::ok;
    }
    cursor.p += static_cast<std::int32_t>(_tzcnt_u64(row_end)) + 1;
    return true;
}

}  // namespace

// Decodes windows from p on, and between them the quick loop's stretches
// of ONE_BY_ONE nibbles, as long as the windows are far from both buffer
// ends (the margins, above), then hands over to the quick loop for the
// rest. The window loop stops at a token handed over, where the quick loop
// stopped before its stretch's end, at the first window not far enough
// from the ends, and at a refusal. Compiled for AVX2 and BMI2 with
// everything it calls.
[[gnu::target("avx2,bmi,bmi2,movbe"), gnu::flatten]] decode_status window_tokens(nibble_buffers& b,
                                                                                 std::int32_t& position)
{
    const std::int32_t in_len = b.in_len;
    const std::int32_t p_end = in_len - WINDOW_READ;
    window_cursor cursor{position, static_cast<std::uint64_t>(b.out_len), decode_status::ok};
    while (cursor.p < p_end && cursor.decoded <= NIBBLE_CAPACITY - WINDOW_WRITE) {
        assert(cursor.p + WINDOW_NIBBLES <= in_len);
        const std::uint8_t* const window = b.in_buf + cursor.p;
        const window_flags flags = flags_of_window(window);
        const std::uint64_t second_ends = second_ends_of(flags.ends);
        const std::uint64_t not_back_reference = _tzcnt_u64(((second_ends << 1) | 1) & ~flags.high_bits);
        bool goes_on = false;
        if (const std::uint64_t row_end = row_end_of<BACK_REFERENCE_ROW>(flags, not_back_reference)) {
            goes_on = window_row<BACK_REFERENCE_ROW>(b, cursor, window, flags, second_ends, row_end, in_len);
        } else if (const std::uint64_t short_row_end = row_end_of<SHORT_ROW>(flags, not_back_reference)) {
            goes_on = window_row<SHORT_ROW>(b, cursor, window, flags, second_ends, short_row_end, in_len);
        } else {
            const std::int32_t stop = cursor.p + ONE_BY_ONE;
            std::int32_t p = cursor.p;
            b.out_len = static_cast<std::int32_t>(cursor.decoded);
            cursor.status = quick_tokens<true>(b, p, stop);
            cursor.p = p;
            cursor.decoded = static_cast<std::uint64_t>(b.out_len);
            goes_on = cursor.status == decode_status::ok && p >= stop;
        }
        if (!goes_on) {
            break;
        }
    }
    position = cursor.p;
    b.out_len = static_cast<std::int32_t>(cursor.decoded);
    if (cursor.status != decode_status::ok) {
        return cursor.status;
    }
    return quick_tokens<true>(b, position, in_len);
}

}  // namespace codec

#endif
