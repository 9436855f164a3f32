#include "codec/nibble_buffer.h"

#include <algorithm>
#include <cstring>

#include "codec/x86_features.h"

#if NIBDEC_X86_DISPATCH
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace codec {

namespace {

// Both conversions work a block at a time, so that a block can be
// converted with vector instructions, in an order that lets them work in
// place (split_from_the_top, pack_from_the_bottom). A block's source and
// destination overlap only for the block at 0: the vector code loads a
// block whole before it stores any of it, and so does the portable pack;
// the portable split takes the block's bytes from the top down, as the
// whole split does.
constexpr std::int32_t BLOCK = 16;

// The split takes byte i of `bytes` and writes its nibbles at 2i and 2i+1
// of `to`, in place (to == bytes) or elsewhere.
void split_byte(std::uint8_t* to, const std::uint8_t* bytes, std::int32_t i)
{
    const std::uint8_t b = bytes[i];
    to[2 * i + 1] = b & 0x0F;
    to[2 * i] = b >> 4;
}

// The compiler does not vectorize the split by itself: SSE2 has no shift of
// single bytes, so the high nibbles are shifted in 16-bit lanes and masked.
void split_block(std::uint8_t* to, const std::uint8_t* from, std::int32_t i)
{
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    const __m128i low_nibble = _mm_set1_epi8(0x0F);
    const __m128i high = _mm_and_si128(_mm_srli_epi16(bytes, 4), low_nibble);
    const __m128i low = _mm_and_si128(bytes, low_nibble);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 2 * i), _mm_unpacklo_epi8(high, low));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 2 * i + BLOCK), _mm_unpackhi_epi8(high, low));
#else
    for (std::int32_t j = BLOCK - 1; j >= 0; --j) {
        split_byte(to, from, i + j);
    }
#endif
}

#if defined(__SSE2__)
// Each 16-bit lane holds two nibbles, the first in its low byte (x86 is
// little-endian): (lane << 4) & 0xF0 puts the first in the high half of the
// byte and lane >> 8 brings the second below it.
__m128i pack_lanes(const std::uint8_t* nibbles)
{
    const __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(nibbles));
    return _mm_or_si128(_mm_and_si128(_mm_slli_epi16(lanes, 4), _mm_set1_epi16(0xF0)), _mm_srli_epi16(lanes, 8));
}
#endif

// The pack takes the nibbles of bytes from 2i on and writes the bytes from
// i on, in place (to == nibbles) or elsewhere. The saturating pack narrows
// the packed lanes, all below 256, to bytes.
void pack_block(std::uint8_t* to, const std::uint8_t* nibbles, std::int32_t i)
{
#if defined(__SSE2__)
    const __m128i first = pack_lanes(nibbles + 2 * i);
    const __m128i second = pack_lanes(nibbles + 2 * i + BLOCK);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_packus_epi16(first, second));
#else
    std::uint8_t block[2 * BLOCK];
    std::memcpy(block, nibbles + 2 * i, 2 * BLOCK);
    std::uint8_t bytes[BLOCK];
    for (std::int32_t j = 0; j < BLOCK; ++j) {
        bytes[j] = static_cast<std::uint8_t>((block[2 * j] << 4) | (block[2 * j + 1] & 0x0F));
    }
    std::memcpy(to + i, bytes, BLOCK);
#endif
}

void pack_byte(std::uint8_t* to, const std::uint8_t* nibbles, std::int32_t i)
{
    to[i] = static_cast<std::uint8_t>((nibbles[2 * i] << 4) | (nibbles[2 * i + 1] & 0x0F));
}

// Runs from the last byte down: the two entries written for byte i are at
// or above i, and every byte still to be split lies below i. The bytes
// above the last whole block go first.
template <std::int32_t block, void split_block_at(std::uint8_t*, const std::uint8_t*, std::int32_t)>
void split_from_the_top(std::uint8_t* to, const std::uint8_t* bytes, std::int32_t n)
{
    std::int32_t i = n;
    while (i % block != 0) {
        split_byte(to, bytes, --i);
    }
    while (i > 0) {
        i -= block;
        split_block_at(to, bytes, i);
    }
}

// Runs from the first byte up: in place, entry i is written only after
// entries 2i and 2i+1 have been read.
template <std::int32_t block, void pack_block_at(std::uint8_t*, const std::uint8_t*, std::int32_t)>
void pack_from_the_bottom(std::uint8_t* to, const std::uint8_t* nibbles, std::int32_t m)
{
    std::int32_t i = 0;
    for (; i + block <= m; i += block) {
        pack_block_at(to, nibbles, i);
    }
    for (; i < m; ++i) {
        pack_byte(to, nibbles, i);
    }
}

#if NIBDEC_X86_DISPATCH
// With AVX2, twice as wide. Its unpacks and its saturating pack work within
// each 16-byte half of a register, so the halves, or the 8-byte quarters,
// of their results are put back in order.
constexpr std::int32_t WIDE_BLOCK = 2 * BLOCK;

[[gnu::target("avx2")]] void split_wide_block(std::uint8_t* to, const std::uint8_t* from, std::int32_t i)
{
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
    const __m256i low_nibble = _mm256_set1_epi8(0x0F);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), low_nibble);
    const __m256i low = _mm256_and_si256(bytes, low_nibble);
    const __m256i of_quarters_0_and_2 = _mm256_unpacklo_epi8(high, low);
    const __m256i of_quarters_1_and_3 = _mm256_unpackhi_epi8(high, low);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 2 * i),
                        _mm256_permute2x128_si256(of_quarters_0_and_2, of_quarters_1_and_3, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 2 * i + WIDE_BLOCK),
                        _mm256_permute2x128_si256(of_quarters_0_and_2, of_quarters_1_and_3, 0x31));
}

[[gnu::target("avx2")]] __m256i pack_wide_lanes(const std::uint8_t* nibbles)
{
    const __m256i lanes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(nibbles));
    return _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(lanes, 4), _mm256_set1_epi16(0xF0)),
                           _mm256_srli_epi16(lanes, 8));
}

// The pack gives the quarters of the block in the order 0, 2, 1, 3.
[[gnu::target("avx2")]] void pack_wide_block(std::uint8_t* to, const std::uint8_t* nibbles, std::int32_t i)
{
    const __m256i packed =
        _mm256_packus_epi16(pack_wide_lanes(nibbles + 2 * i), pack_wide_lanes(nibbles + 2 * i + WIDE_BLOCK));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), _mm256_permute4x64_epi64(packed, 0xD8));
}

// The loops compiled for AVX2, with everything they call.
[[gnu::target("avx2"), gnu::flatten]] void split_wide(std::uint8_t* to, const std::uint8_t* bytes, std::int32_t n)
{
    split_from_the_top<WIDE_BLOCK, split_wide_block>(to, bytes, n);
}

[[gnu::target("avx2"), gnu::flatten]] void pack_wide(std::uint8_t* to, const std::uint8_t* nibbles, std::int32_t m)
{
    pack_from_the_bottom<WIDE_BLOCK, pack_wide_block>(to, nibbles, m);
}
#endif

// The conversions the choice runs here.
void split_with(conversion choice, std::uint8_t* to, const std::uint8_t* bytes, std::int32_t n)
{
#if NIBDEC_X86_DISPATCH
    if (choice == conversion::widest && avx2_is_usable()) {
        return split_wide(to, bytes, n);
    }
#endif
    static_cast<void>(choice);
    split_from_the_top<BLOCK, split_block>(to, bytes, n);
}

void pack_with(conversion choice, std::uint8_t* to, const std::uint8_t* nibbles, std::int32_t m)
{
#if NIBDEC_X86_DISPATCH
    if (choice == conversion::widest && avx2_is_usable()) {
        return pack_wide(to, nibbles, m);
    }
#endif
    static_cast<void>(choice);
    pack_from_the_bottom<BLOCK, pack_block>(to, nibbles, m);
}

// The bytes that out_len nibbles pack into. out_len is read once and held
// within out_buf, so that the packing reads only out_buf and writes at most
// NIBBLE_CAPACITY / 2 bytes, even in buffers that another thread changes
// meanwhile, against the rule.
std::int32_t packed_size(nibble_buffers& buffers)
{
    const std::int32_t out_len = std::clamp(read_once(buffers.out_len), 0, NIBBLE_CAPACITY);
    return out_len / 2 + out_len % 2;
}

}  // namespace

bool has_wide_conversions()
{
#if NIBDEC_X86_DISPATCH
    return avx2_is_usable();
#else
    return false;
#endif
}

void split_nibbles(nibble_buffers& buffers, std::int32_t n, conversion choice)
{
    split_with(choice, buffers.in_buf, buffers.in_buf, n);
    buffers.in_len = 2 * n;
}

void split_nibbles_from(nibble_buffers& buffers, const std::uint8_t* src, std::int32_t n, conversion choice)
{
    split_with(choice, buffers.in_buf, src, n);
    buffers.in_len = 2 * n;
}

// For an odd count the last low nibble comes from entry out_len, which
// reads 0: decode_stream clears it.
std::int32_t pack_nibbles(nibble_buffers& buffers, conversion choice)
{
    const std::int32_t m = packed_size(buffers);
    pack_with(choice, buffers.out_buf, buffers.out_buf, m);
    return m;
}

std::int32_t pack_nibbles_to(nibble_buffers& buffers, std::uint8_t* dst, std::size_t dst_cap, conversion choice)
{
    const std::int32_t m = packed_size(buffers);
    if (static_cast<std::size_t>(m) <= dst_cap) {
        pack_with(choice, dst, buffers.out_buf, m);
    }
    return m;
}

void reset_buffers(nibble_buffers& buffers)
{
    // A run leaves entries other than 0 only below the counts: the split
    // writes in_buf up to in_len, and decode_stream clears what its copies
    // write past out_len. A raw read, of READ_LIMIT bytes and one more to see
    // whether the input goes on, may have been left unsplit, so in_buf is
    // cleared up to READ_LIMIT + 1 at least.
    std::memset(buffers.in_buf, 0, static_cast<std::size_t>(std::max(buffers.in_len, READ_LIMIT + 1)));
    std::memset(buffers.out_buf, 0, static_cast<std::size_t>(buffers.out_len));
    buffers.in_len = 0;
    buffers.out_len = 0;
    buffers.stream_end = 0;
}

}  // namespace codec
