// The decoder runs up to three loops over the tokens. The quick loop
// (codec/quick_loop.h) takes them while they are far from both buffer ends.
// It reads a token's codes from one word of in_buf and copies most tokens
// with one copy of fixed size, the quick copy. Where the processor has
// AVX2, MOVBE and a fast pext, the window loop (codec/x86/window_loop.cpp)
// runs first. It takes the rows of back-references that start a window,
// with the codes of the whole row read from the window at once, and hands
// the other tokens to the quick loop, a stretch at a time. The careful loop
// (below) takes the tokens near the ends and the few whose codes run past
// the word, one at a time. It reads their codes nibble by nibble, copies
// them in chunks where they are far from the ends and exactly near them,
// and hands back to the quick loop after each. All give the nibbles that
// copying one nibble at a time gives, and refuse the same streams.
#include "codec/decoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "codec/chunk_copy.h"
#include "codec/count_code.h"
#include "codec/count_reader.h"
#include "codec/nibble_buffer.h"
#include "codec/quick_loop.h"
#include "codec/token_copy.h"
#include "codec/x86/window_loop.h"
#include "codec/x86_features.h"

namespace codec {
namespace {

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

decode_status careful_token(nibble_buffers& b, std::int32_t& p, std::uint32_t t)
{
    return (t & 8) != 0 ? back_reference(b, p) : literal_run(b, p);
}

// The quick loop as far as it goes, in its portable build and in its build
// for BMI2, with everything it calls.
decode_status portable_quick_tokens(nibble_buffers& b, std::int32_t& p)
{
    return quick_tokens<false>(b, p, b.in_len);
}

#if NIBDEC_X86_DISPATCH
[[gnu::target("bmi,bmi2"), gnu::flatten]] decode_status bmi2_quick_tokens(nibble_buffers& b, std::int32_t& p)
{
    return quick_tokens<true>(b, p, b.in_len);
}
#endif

using quick_loop_function = decode_status (*)(nibble_buffers& b, std::int32_t& p);

// The loop chosen, or the next one this processor has.
quick_loop_function quick_loop_to_run(quick_loop loop)
{
#if NIBDEC_X86_DISPATCH
    if (loop == quick_loop::window && window_loop_is_fast()) {
        return window_tokens;
    }
    if (loop != quick_loop::portable && pext_is_fast()) {
        return bmi2_quick_tokens;
    }
#endif
    static_cast<void>(loop);
    return portable_quick_tokens;
}

// The careful loop: the quick loop as far as it goes, then one token read
// nibble by nibble, and so on, from p on until the end marker, the end of
// the input or a refusal.
decode_status careful_tokens(nibble_buffers& b, std::int32_t& p, quick_loop loop)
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

// What the copies wrote past out_len reads 0 again: the packing of an odd
// count takes entry out_len. out_len is read once and held within out_buf,
// where the copies keep it: in buffers that another thread decodes in at
// the same time, against the rule, it may have changed since this run's
// last copy, and the clearing still stays inside out_buf.
void clear_overshoot(nibble_buffers& b)
{
    const std::int32_t start = std::clamp(read_once(b.out_len), 0, NIBBLE_CAPACITY);
    const std::int32_t end = std::min(start + COPY_OVERSHOOT, NIBBLE_CAPACITY);
    std::memset(b.out_buf + start, 0, static_cast<std::size_t>(end - start));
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
    const decode_status status = careful_tokens(buffers, p, loop);
    buffers.stream_end = p;
    clear_overshoot(buffers);
    return status;
}

}  // namespace codec
