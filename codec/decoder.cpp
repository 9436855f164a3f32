// The decoder runs up to three loops over the tokens. The quick loop, while
// they are far from both buffer ends, reads a token's codes from one word of
// in_buf and copies most tokens with one copy of fixed size (the quick
// copy); where the processor has AVX2, MOVBE and a fast pext, the window
// loop runs first: it takes the rows of back-references that start a
// window, with the codes of the whole row read from the window at once,
// and hands the other tokens to the quick loop, a stretch at a time
// (below). The careful loop takes the tokens near the ends and the few
// whose codes run past the word, one at a time: it reads their codes
// nibble by nibble, copies them in chunks where they are far from the ends
// and exactly near them, and hands back to the quick loop after each. All
// give the nibbles that copying one nibble at a time gives, and refuse the
// same streams.
#include "codec/decoder.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "codec/chunk_copy.h"
#include "codec/code_window.h"
#include "codec/code_word.h"
#include "codec/count_code.h"
#include "codec/count_reader.h"
#include "codec/nibble_buffer.h"

namespace codec {
namespace {

// Whether distance is in 1..decoded: one unsigned comparison, in which a
// distance of 0 or below wraps to above any count.
bool reaches_decoded_nibbles(std::int32_t distance, std::int32_t decoded)
{
    return static_cast<std::uint32_t>(distance) - 1 < static_cast<std::uint32_t>(decoded);
}

bool fits_in_output(const nibble_buffers& b, std::int32_t count)
{
    return count <= NIBBLE_CAPACITY - b.out_len;
}

// Far from the ends of both buffers, literal runs and back-references are
// copied in chunks; near them, exactly: a literal run with one memcpy of
// the nibbles before in_len and one memset for those past it, a
// back-reference one nibble at a time. The overshoot of a chunked copy
// lands past out_len: the next token overwrites it, and decode_stream
// clears what is left when it returns.

// Whether `count` more nibbles, and the overshoot of a chunked copy, fit in
// out_buf.
bool far_from_output_end(const nibble_buffers& b, std::int32_t count)
{
    return count <= NIBBLE_CAPACITY - COPY_OVERSHOOT - b.out_len;
}

// Whether in_buf[p, p + count), and what a chunked copy reads past it, lie
// before in_len.
bool far_from_input_end(const nibble_buffers& b, std::int32_t p, std::int32_t count)
{
    return count <= b.in_len - COPY_OVERSHOOT - p;
}

// The literal nibbles lie in in_buf[p, p + count); those at or past in_len
// read 0. Input and output never overlap, so the run is one block copy.
decode_status copy_literals(nibble_buffers& b, std::int32_t p, std::int32_t count)
{
    if (far_from_input_end(b, p, count) && far_from_output_end(b, count)) {
        copy_in_chunks(b.out_buf + b.out_len, b.in_buf + p, count);
    } else {
        if (!fits_in_output(b, count)) {
            return decode_status::output_overflow;
        }
        // A run that starts past in_len takes no nibble from in_buf, and p may
        // then lie past its end, where not even a pointer may be formed.
        const std::int32_t present = p < b.in_len ? std::min(count, b.in_len - p) : 0;
        if (present > 0) {
            std::memcpy(b.out_buf + b.out_len, b.in_buf + p, static_cast<std::size_t>(present));
        }
        std::memset(b.out_buf + b.out_len + present, 0, static_cast<std::size_t>(count - present));
    }
    b.out_len += count;
    return decode_status::ok;
}

// The nibbles come out as if copied one at a time in increasing order: when
// the distance is less than the length, the copy reads nibbles it has just
// written, so the last `distance` nibbles repeat over and over.
decode_status copy_match(nibble_buffers& b, std::int32_t length, std::int32_t distance)
{
    if (!reaches_decoded_nibbles(distance, b.out_len)) {
        return decode_status::distance_out_of_range;
    }
    std::uint8_t* const to = b.out_buf + b.out_len;
    if (far_from_output_end(b, length)) {
        copy_back_in_chunks(to, length, distance);
    } else {
        if (!fits_in_output(b, length)) {
            return decode_status::output_overflow;
        }
        for (std::int32_t i = 0; i < length; ++i) {
            to[i] = to[i - distance];
        }
    }
    b.out_len += length;
    return decode_status::ok;
}

// The stream has no length field: a token that starts before in_len is
// read to its end, and every nibble at or past in_len reads 0. So a missing
// continuation nibble ends its code, a missing distance nibble means
// distance 1, and missing literal nibbles decode as 0. in_buf holds those
// zeros itself, up to IN_OVERREAD entries past in_len (decode_stream in
// decoder.h says why that is enough), so the codes are read straight from
// in_buf, with no check against in_len.
static_assert(IN_OVERREAD >= 2);

// Token nibble 1..7, then the literal count's continuation nibbles, then
// the literal nibbles.
decode_status literal_run(nibble_buffers& b, std::int32_t& p)
{
    const std::int32_t count = read_count(b.in_buf, p, literal_count_code);
    ++p;
    if (count <= 0) {
        return decode_status::ok;
    }
    const decode_status status = copy_literals(b, p, count);
    // A refused count may be near 2^31: p moves only past nibbles copied.
    if (status == decode_status::ok) {
        p += count;
    }
    return status;
}

// Token nibble 8..15, then the match length's continuation nibbles, then
// the distance nibble and the match distance's continuation nibbles. A
// length of 0 or below copies nothing, whatever the distance.
decode_status back_reference(nibble_buffers& b, std::int32_t& p)
{
    const std::int32_t length = read_count(b.in_buf, p, match_length_code);
    ++p;
    const std::int32_t distance = read_count(b.in_buf, p, match_distance_code);
    ++p;
    if (length <= 0) {
        return decode_status::ok;
    }
    return copy_match(b, length, distance);
}

// The quick loop, for tokens far from both buffer ends: the codes of a
// token are read from the code word at its token nibble, with no branch on
// where they end, and most tokens are copied with the quick copy, one
// move_two_chunks, however few of its QUICK_COPY entries they need: the
// fixed stores cost less than the branches that would choose the exact
// number. Streams seldom repeat the shape of their tokens (kind, length of
// each code) for long, so a processor that guesses the shape wrongly on
// each branch loses more time than the quick loop spends reading every
// code from the word.
inline constexpr std::int32_t QUICK_COPY = TWO_CHUNKS;  // what one move_two_chunks copies

// The quick loop's margins, for a token whose token nibble is at the read
// position p, with out_len nibbles decoded before it:
//
// - It reads in_buf[p, p + QUICK_READ) at most: the code word, WORD_NIBBLES
//   entries from p, and for a literal run that takes the quick copy
//   QUICK_COPY entries from its first literal nibble, which lies at most
//   WORD_NIBBLES - 1 past p (the count ends before the word's last nibble,
//   as the word must hold a second end). A back-reference reads nothing
//   more of in_buf.
// - It writes out_buf[out_len, out_len + QUICK_COPY) at most, which ends at
//   most QUICK_COPY - 1 entries past the new out_len, as every token the
//   loop copies copies at least one nibble.
//
// The loop runs only where all of that lies before in_len and in out_buf,
// so it reads none of the zeros past in_len (IN_OVERREAD is for the
// careful loop), and decode_stream clears what its copies leave past
// out_len along with the chunked copies' COPY_OVERSHOOT. A token it hands
// on to the chunked copies is checked there against COPY_OVERSHOOT.
inline constexpr std::int32_t QUICK_READ = WORD_NIBBLES - 1 + QUICK_COPY;
static_assert(sizeof(std::uint64_t) == WORD_NIBBLES, "the code word is WORD_NIBBLES entries of in_buf");
static_assert(QUICK_COPY <= TWO_CHUNKS, "one move_two_chunks copies any quick token");
static_assert(QUICK_COPY - 1 <= COPY_OVERSHOOT, "clear_overshoot clears what a quick copy leaves");
static_assert(WORD_NIBBLES <= QUICK_READ, "the code word lies within the quick read");
static_assert(QUICK_READ <= WORD_NIBBLES + QUICK_COPY, "the loop's end of input leaves room for its reads");

// The codes of one token.
struct token_codes {
    bool is_back_reference;
    std::int32_t count;     // the literal count or the match length
    std::int32_t distance;  // the match distance; for a literal run, unused
    std::int32_t size;      // nibbles from the token nibble to the end of the codes
};

static_assert(match_length_code.width == literal_count_code.width &&
              match_length_code.base == literal_count_code.base + 1);

// The groups of the code word, gathered by pext in the quick loop's BMI2
// build.
template <bool with_pext>
std::uint32_t groups_of(std::uint64_t word)
{
#if NIBDEC_X86_DISPATCH
    if constexpr (with_pext) {
        return word_groups_pext(word);
    }
#endif
    return word_groups(word);
}

// Both kinds of token are read alike: the first code ends at the word's
// first end, and a back-reference's distance code at its second. A match
// length takes the same nibbles as a literal count one smaller, and for a
// literal run the distance is not used. Returns false at the end marker,
// for a token whose codes run past the word, and for the rare literal run
// whose word holds no second end (every nibble after the count has bit 0
// set): those go to the careful loop.
template <bool with_pext>
bool read_codes_from_word(const std::uint8_t* nibbles, token_codes& codes)
{
    const std::uint64_t word = code_word(nibbles);
    const std::uint64_t ends = code_ends(word);
    const std::uint64_t second_ends = ends & (ends - 1);
    const auto token = static_cast<std::uint32_t>(word & 0xF);
    if (second_ends == 0 || token == 0) {
        return false;
    }
    const bool is_back_reference = (token & 8) != 0;
    const std::uint32_t groups = groups_of<with_pext>(word);
    const std::int32_t count_end = first_end(ends);
    const std::int32_t distance_end = first_end(second_ends);
    codes.is_back_reference = is_back_reference;
    codes.count = number_in_word<literal_count_code>(groups, 0, count_end) + (is_back_reference ? 1 : 0);
    codes.distance = number_in_word<match_distance_code>(groups, count_end + 1, distance_end);
    codes.size = (is_back_reference ? distance_end : count_end) + 1;
    return true;
}

// Whether the token can take the quick copy: no more than QUICK_COPY
// nibbles and, for a back-reference, a distance in range and no shorter
// than the length, so that every nibble it copies was decoded before the
// token. `decoded` stands for out_len.
bool fits_quick_copy(const token_codes& codes, std::int32_t decoded)
{
    return codes.count <= QUICK_COPY &&
           (!codes.is_back_reference ||
            (codes.distance >= codes.count && reaches_decoded_nibbles(codes.distance, decoded)));
}

// The quick loop: decodes tokens from `position` on, as long as they are
// far from both buffer ends: the code word and the most literal nibbles a
// quick copy can take lie before in_len, and QUICK_COPY nibbles fit in
// out_buf; and as long as they start before p_stop. Returns at the end
// marker and at the first token that is not far enough or whose codes are
// not in its word, for the careful loop, at p_stop, and at a refusal. A
// token that cannot take the quick copy goes to the chunked copies. The
// loop does branch on the token's kind: a back-reference's codes alone say
// where the next token starts, so a processor that guesses the kind need
// not wait for the count (choosing without the branch was slower). The read
// position and out_len are kept in locals meanwhile: as far as the compiler
// knows, a store to out_buf, an array of bytes, might change any variable
// in memory, and it would load them again after every token.
template <bool with_pext>
decode_status quick_tokens_before(nibble_buffers& b, std::int32_t& position, std::int32_t p_stop)
{
    std::uint8_t* const in_buf = b.in_buf;
    std::uint8_t* const out_buf = b.out_buf;
    const std::int32_t in_len = b.in_len;
    const std::int32_t p_end = std::min(in_len - WORD_NIBBLES - QUICK_COPY, p_stop);
    std::int32_t p = position;
    std::int32_t decoded = b.out_len;
    decode_status status = decode_status::ok;
    token_codes codes{};
    while (p < p_end && decoded <= NIBBLE_CAPACITY - QUICK_COPY) {
        assert(p + QUICK_READ <= in_len && decoded + QUICK_COPY <= NIBBLE_CAPACITY);
        if (!read_codes_from_word<with_pext>(in_buf + p, codes)) {
            break;
        }
        p += codes.size;
        if (fits_quick_copy(codes, decoded)) {
            const std::uint8_t* const source =
                codes.is_back_reference ? out_buf + (decoded - codes.distance) : in_buf + p;
            move_two_chunks(out_buf + decoded, source);
            decoded += codes.count;
        } else {
            b.out_len = decoded;
            status =
                codes.is_back_reference ? copy_match(b, codes.count, codes.distance) : copy_literals(b, p, codes.count);
            decoded = b.out_len;
            if (status != decode_status::ok) {
                break;
            }
        }
        p += codes.is_back_reference ? 0 : codes.count;
    }
    position = p;
    b.out_len = decoded;
    return status;
}

// The quick loop as far as it goes.
template <bool with_pext>
decode_status quick_tokens(nibble_buffers& b, std::int32_t& position)
{
    return quick_tokens_before<with_pext>(b, position, b.in_len);
}

decode_status careful_token(nibble_buffers& b, std::int32_t& p, std::uint32_t t)
{
    return (t & 8) != 0 ? back_reference(b, p) : literal_run(b, p);
}

#if NIBDEC_X86_DISPATCH
// The quick loop compiled for BMI2, with everything it calls.
[[gnu::target("bmi,bmi2"), gnu::flatten]] decode_status quick_tokens_with_pext(nibble_buffers& b, std::int32_t& p)
{
    return quick_tokens<true>(b, p);
}

// The window loop, on processors with AVX2 and a fast BMI2: before the
// quick loop, the tokens far from both buffer ends are taken a window of
// WINDOW_NIBBLES at a time (codec/code_window.h). The flags of the whole
// window give, for a row of back-references, where each of them ends
// before any is decoded, so the processor need not finish reading one
// token's codes to find the next: the quick loop, one token after the
// other, waits on every token for its word to load and its ends to be
// found. Where a window starts with a row of BACK_REFERENCE_ROW, the loop
// decodes exactly those, with no branch on how many the window holds, and
// the next window starts after them; where it starts with SHORT_ROW but
// not BACK_REFERENCE_ROW, exactly SHORT_ROW. Where it does not, the quick
// loop takes the tokens of the next ONE_BY_ONE nibbles: a window loop that
// went on one by one to the next literal run and read it itself lost to
// the quick loop on streams of short rows between literal runs, in a
// fresh process, where the branch predictor has learnt nothing.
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
// The loop runs only where all of that lies before in_len and in out_buf;
// between its windows the quick loop keeps its own margins.
inline constexpr std::int32_t WINDOW_READ = WINDOW_NIBBLES - 1 + WORD_NIBBLES;
inline constexpr std::int32_t WINDOW_WRITE = BACK_REFERENCE_ROW * QUICK_COPY;
static_assert(WINDOW_NIBBLES <= WINDOW_READ, "the window's flags lie within its read");
static_assert(2 * BACK_REFERENCE_ROW <= WINDOW_NIBBLES, "a window can hold a row");
static_assert(SHORT_ROW < BACK_REFERENCE_ROW, "the row of WINDOW_WRITE is the longest");
static_assert(WINDOW_WRITE <= NIBBLE_CAPACITY, "a row's copies fit in out_buf");

// QUICK_COPY entries from `from` to `to` in one load and one store:
// correct where the source ends before `to`, or for the first entries
// that lie before it.
static_assert(QUICK_COPY == sizeof(__m256i));

[[gnu::target("avx2")]] inline void move_quick_copy(std::uint8_t* to, const std::uint8_t* from)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)));
}

// How a window ends: with the next window, with the quick loop for
// ONE_BY_ONE nibbles where it does not start with a row, at a token of
// the row that it hands over to the quick loop (one whose codes do not fit
// in a word), or at a refusal.
enum class window_end { next_window, one_by_one, hand_over, refused };

// Where the window loop is: the read position and out_len (64 bits wide,
// as the addresses they index).
struct window_cursor {
    std::int32_t p;
    std::uint64_t decoded;
    decode_status status;
};

// A back-reference whose copy is not a quick one goes to the chunked
// copies, which check both buffer ends themselves; the window then ends,
// so that the next one checks its margins again.
[[gnu::target("avx2,bmi,bmi2,movbe")]] inline window_end slow_copy(const nibble_buffers& b, window_cursor& cursor,
                                                                   decode_status status)
{
    cursor.decoded = static_cast<std::uint64_t>(b.out_len);
    cursor.status = status;
    return status == decode_status::ok ? window_end::next_window : window_end::refused;
}

// Decodes the back-reference at nibble s of the window, whose codes end
// at the lowest bit of second_ends, and moves s past it. Returns false
// where the window ends at it, with `end` set: a token whose codes do not
// fit in its word goes to the quick loop, one that cannot take the quick
// copy to the chunked copies. Codes that do not fit leave the shape
// no distance (0, out of range): the quick copy then refuses the token,
// and only then is it asked why.
[[gnu::target("avx2,bmi,bmi2,movbe"), gnu::always_inline]] inline bool window_back_reference(
    nibble_buffers& b, window_cursor& cursor, const std::uint8_t* window, const window_flags& flags, std::uint64_t& s,
    std::uint64_t second_ends, window_end& end)
{
    const std::uint64_t start = s;
    const token_shape& shape = shape_of(flags.ends >> start);
    const std::uint64_t ordered = stream_ordered(code_word(window + start));
    const std::uint64_t length = number_of(ordered, shape.length_mask, shape.length_first);
    const std::uint64_t distance = number_of(ordered, shape.distance_mask, shape.distance_first);
    s = _tzcnt_u64(second_ends) + 1;
    if (__builtin_expect(length <= QUICK_COPY, 1) && __builtin_expect(distance >= length, 1) &&
        __builtin_expect(distance - 1 < cursor.decoded, 1)) {
        move_quick_copy(b.out_buf + cursor.decoded, b.out_buf + (cursor.decoded - distance));
        cursor.decoded += length;
        return true;
    }
    if (s - start > WORD_NIBBLES) {
        cursor.p += static_cast<std::int32_t>(start);
        end = window_end::hand_over;
        return false;
    }
    cursor.p += static_cast<std::int32_t>(s);
    b.out_len = static_cast<std::int32_t>(cursor.decoded);
    end = slow_copy(b, cursor, copy_match(b, static_cast<std::int32_t>(length), static_cast<std::int32_t>(distance)));
    return false;
}

// Decodes a row of `row` back-references from the window's first nibble,
// the last of which ends at the lowest bit of row_end, and moves the cursor
// past them.
template <std::int32_t row>
[[gnu::target("avx2,bmi,bmi2,movbe"), gnu::always_inline]] inline window_end window_row(
    nibble_buffers& b, window_cursor& cursor, const std::uint8_t* window, const window_flags& flags,
    std::uint64_t second_ends, std::uint64_t row_end)
{
    std::uint64_t s = 0;  // where the next back-reference starts in the window
    window_end end = window_end::next_window;
    for (std::int32_t i = 0; i < row; ++i) {
        if (!window_back_reference(b, cursor, window, flags, s, second_ends, end)) {
            return end;
        }
        second_ends = _blsr_u64(second_ends);
    }
    cursor.p += static_cast<std::int32_t>(_tzcnt_u64(row_end)) + 1;
    return window_end::next_window;
}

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

// Decodes the row of back-references that the window at cursor.p starts
// with, a long one where the window holds one and a short one otherwise,
// and moves the cursor past them; or leaves the window to the quick loop.
[[gnu::target("avx2,bmi,bmi2,movbe")]] inline window_end decode_window(nibble_buffers& b, window_cursor& cursor)
{
    const std::uint8_t* const window = b.in_buf + cursor.p;
    const window_flags flags = flags_of_window(window);
    const std::uint64_t second_ends = second_ends_of(flags.ends);
    const std::uint64_t not_back_reference = _tzcnt_u64(((second_ends << 1) | 1) & ~flags.high_bits);
    if (const std::uint64_t row_end = row_end_of<BACK_REFERENCE_ROW>(flags, not_back_reference)) {
        return window_row<BACK_REFERENCE_ROW>(b, cursor, window, flags, second_ends, row_end);
    }
    if (const std::uint64_t row_end = row_end_of<SHORT_ROW>(flags, not_back_reference)) {
        return window_row<SHORT_ROW>(b, cursor, window, flags, second_ends, row_end);
    }
    return window_end::one_by_one;
}

// Decodes windows from p on, and between them the quick loop's stretches
// of ONE_BY_ONE nibbles, as long as the windows are far from both buffer
// ends: WINDOW_READ nibbles from the window's first lie before in_len, and
// WINDOW_WRITE entries fit in out_buf. Returns where the quick loop takes
// over: at a token handed over, where the quick loop stopped before its
// stretch's end, at the first window not far enough from the ends, and at
// a refusal.
[[gnu::target("avx2,bmi,bmi2,movbe")]] inline decode_status window_tokens(nibble_buffers& b, std::int32_t& position)
{
    const std::int32_t in_len = b.in_len;
    const std::int32_t p_end = in_len - WINDOW_READ;
    window_cursor cursor{position, static_cast<std::uint64_t>(b.out_len), decode_status::ok};
    while (cursor.p < p_end && cursor.decoded <= NIBBLE_CAPACITY - WINDOW_WRITE) {
        assert(cursor.p + WINDOW_READ <= in_len && cursor.decoded + WINDOW_WRITE <= NIBBLE_CAPACITY);
        const window_end end = decode_window(b, cursor);
        if (end == window_end::next_window) {
            continue;
        }
        if (end != window_end::one_by_one) {
            break;
        }
        const std::int32_t stop = cursor.p + ONE_BY_ONE;
        std::int32_t p = cursor.p;
        b.out_len = static_cast<std::int32_t>(cursor.decoded);
        cursor.status = quick_tokens_before<true>(b, p, stop);
        cursor.p = p;
        cursor.decoded = static_cast<std::uint64_t>(b.out_len);
        if (cursor.status != decode_status::ok || p < stop) {
            break;
        }
    }
    position = cursor.p;
    b.out_len = static_cast<std::int32_t>(cursor.decoded);
    return cursor.status;
}

// The window loop, then the quick loop, compiled for AVX2 and BMI2 with
// everything they call.
[[gnu::target("avx2,bmi,bmi2,movbe"), gnu::flatten]] decode_status window_and_quick_tokens(nibble_buffers& b,
                                                                                           std::int32_t& p)
{
    const decode_status status = window_tokens(b, p);
    return status != decode_status::ok ? status : quick_tokens<true>(b, p);
}
#endif

using quick_loop_function = decode_status (*)(nibble_buffers& b, std::int32_t& p);

// The loop chosen, or the next one this processor has.
quick_loop_function quick_loop_to_run(quick_loop loop)
{
#if NIBDEC_X86_DISPATCH
    if (loop == quick_loop::window && window_loop_is_fast()) {
        return window_and_quick_tokens;
    }
    if (loop != quick_loop::portable && pext_is_fast()) {
        return quick_tokens_with_pext;
    }
#endif
    static_cast<void>(loop);
    return quick_tokens<false>;
}

// The careful loop: the quick loop as far as it goes, then one token read
// nibble by nibble, and so on, from p on until the end marker, the end of
// the input or a refusal.
decode_status decode_tokens(nibble_buffers& b, std::int32_t& p, quick_loop loop)
{
    const quick_loop_function quick_tokens_here = quick_loop_to_run(loop);
    while (true) {
        decode_status status = quick_tokens_here(b, p);
        if (status != decode_status::ok || p >= b.in_len) {
            return status;
        }
        const std::uint32_t t = b.in_buf[p];
        if (t == 0) {
            return decode_status::ok;  // end marker
        }
        status = careful_token(b, p, t);
        if (status != decode_status::ok) {
            return status;
        }
    }
}

// Every entry of out_buf at or past out_len must read 0 again, as the
// packing of an odd last nibble and the next run rely on.
void clear_overshoot(nibble_buffers& b)
{
    const std::int32_t end = std::min(b.out_len + COPY_OVERSHOOT, NIBBLE_CAPACITY);
    std::memset(b.out_buf + b.out_len, 0, static_cast<std::size_t>(end - b.out_len));
}

}  // namespace

bool has_bmi2_quick_loop()
{
#if NIBDEC_X86_DISPATCH
    return pext_is_fast();
#else
    return false;
#endif
}

bool has_window_loop()
{
#if NIBDEC_X86_DISPATCH
    return window_loop_is_fast();
#else
    return false;
#endif
}

decode_status decode_stream(nibble_buffers& buffers, quick_loop loop)
{
    std::int32_t p = 0;
    const decode_status status = decode_tokens(buffers, p, loop);
    buffers.stream_end = p;
    clear_overshoot(buffers);
    return status;
}

}  // namespace codec
