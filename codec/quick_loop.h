// The decoder's quick loop, which the careful loop (codec/decoder.cpp) and
// the window loop (codec/x86/window_loop.cpp) hand the tokens far from
// both buffer ends. Internal to the decoder.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "codec/chunk_copy.h"
#include "codec/code_word.h"
#include "codec/count_code.h"
#include "codec/decoder.h"
#include "codec/nibble_buffer.h"
#include "codec/token_copy.h"

namespace codec {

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
static_assert(QUICK_COPY - 1 <= COPY_OVERSHOOT, "clear_overshoot clears what a quick copy leaves");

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
inline std::uint32_t groups_of(std::uint64_t word)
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
inline bool read_codes_from_word(const std::uint8_t* nibbles, token_codes& codes)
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
inline bool fits_quick_copy(const token_codes& codes, std::int32_t decoded)
{
    return codes.count <= QUICK_COPY &&
           (!codes.is_back_reference ||
            (codes.distance >= codes.count && reaches_decoded_nibbles(codes.distance, decoded)));
}

// The quick loop: decodes tokens from `position` on, as long as they are
// far from both buffer ends (its margins, above) and start before p_stop.
// Returns at the end marker and at the first token that is not far enough
// or whose codes are not in its word, for the careful loop, at p_stop, and
// at a refusal. A token that cannot take the quick copy goes to the
// chunked copies. The loop does branch on the token's kind: a
// back-reference's codes alone say where the next token starts, so a
// processor that guesses the kind need not wait for the count (choosing
// without the branch was slower). The read position and out_len are kept
// in locals meanwhile: as far as the compiler knows, a store to out_buf, an
// array of bytes, might change any variable in memory, the counts in the
// buffers among them, and it would load them again after every token.
template <bool with_pext>
inline decode_status quick_tokens(nibble_buffers& b, std::int32_t& position, std::int32_t p_stop)
{
    std::uint8_t* const in_buf = b.in_buf;
    std::uint8_t* const out_buf = b.out_buf;
    const std::int32_t in_len = b.in_len;
    const std::int32_t p_end = std::min(in_len - QUICK_READ, p_stop);
    std::int32_t p = position;
    std::int32_t decoded = b.out_len;
    decode_status status = decode_status::ok;
    token_codes codes{};
    while (p < p_end && decoded <= NIBBLE_CAPACITY - QUICK_COPY) {
        assert(p + WORD_NIBBLES <= in_len);
        if (!read_codes_from_word<with_pext>(in_buf + p, codes)) {
            break;
        }
        p += codes.size;
        if (fits_quick_copy(codes, decoded)) {
            assert(codes.is_back_reference || p + QUICK_COPY <= in_len);
            assert(decoded + QUICK_COPY <= NIBBLE_CAPACITY);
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

}  // namespace codec
