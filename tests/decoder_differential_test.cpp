// The decoder against the one-nibble-at-a-time reference decoder, on
// random streams built from tokens: literal runs and back-references of all
// sizes (overlapping ones most of all), with now and then a distance past
// the output (by one, or by up to 2^27), an end marker, a stream cut off
// at a random nibble (inside a token, mostly), or an output driven up to
// the end of out_buf. Token-dense streams besides, as a greedy encoder makes
// them: long rows of short back-references from anywhere in the output, few
// literal runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "codec/chunk_copy.h"
#include "codec/decoder.h"
#include "codec/nibble_buffer.h"
#include "encoder/nibble_string.h"
#include "tests/codec_run.h"
#include "tests/reference/reference_decoder.h"
#include "tests/reference_agreement.h"
#include "tests/reference_status.h"
#include "tests/slow_run.h"
#include "tests/stream_tokens.h"

namespace {

using testing_support::bytes;

// What a stream is made of.
struct token_mix {
    std::uint32_t most_tokens;
    std::uint32_t literal_percent;    // how many tokens are literal runs
    std::uint32_t long_copy_percent;  // runs and lengths over 16
    std::uint32_t near_percent;       // distances of at most 20
    std::uint32_t most_fill_left;     // output room a fill of out_buf leaves
};

constexpr token_mix mixed_tokens{120, 30, 10, 60, 400};
constexpr token_mix dense_tokens{400, 4, 3, 5, 1200};

class stream_builder {
public:
    stream_builder(std::uint32_t seed, token_mix mix) : random_(seed), mix_(mix) {}

    bytes build()
    {
        bytes nibbles;
        std::int64_t decoded = 0;
        if (chance(10)) {
            // Most of the output room in one go, so that the tokens after it
            // reach the end of out_buf.
            const auto fill = pick(codec::NIBBLE_CAPACITY - mix_.most_fill_left, codec::NIBBLE_CAPACITY - 1);
            append_literals(nibbles, 1);
            testing_support::append_back_reference(nibbles, fill, 1);
            decoded = 1 + fill;
        }
        const auto tokens = pick(1, mix_.most_tokens);
        for (std::uint32_t i = 0; i < tokens; ++i) {
            if (decoded == 0 || chance(mix_.literal_percent)) {
                const std::uint32_t count = chance(mix_.long_copy_percent) ? pick(4, 300) : pick(1, 12);
                append_literals(nibbles, count);
                decoded += count;
            } else {
                const std::uint32_t length = chance(mix_.long_copy_percent) ? pick(17, 600) : pick(1, 24);
                // Mostly near, now and then anywhere in the output, and now and
                // then past it at any scale: distance codes of every length.
                const auto reach =
                    static_cast<std::uint32_t>(std::min<std::int64_t>(decoded, chance(10) ? decoded : 700));
                std::uint32_t distance = chance(mix_.near_percent) ? pick(1, std::min(reach, 20U)) : pick(1, reach);
                if (chance(2)) {
                    distance = static_cast<std::uint32_t>(decoded) + 1 + (chance(50) ? 0 : pick(0, 1U << pick(0, 27)));
                }
                testing_support::append_back_reference(nibbles, length, distance);
                decoded += length;
            }
            if (chance(1)) {
                nibbles.push_back(0);  // end marker; what follows is never read
            }
        }
        if (chance(20)) {
            nibbles.resize(pick(0, static_cast<std::uint32_t>(nibbles.size())));
        } else {
            nibbles.push_back(0);
        }
        return encoder::to_bytes(nibbles);
    }

private:
    std::uint32_t pick(std::uint32_t low, std::uint32_t high)
    {
        return std::uniform_int_distribution<std::uint32_t>(low, high)(random_);
    }

    bool chance(std::uint32_t percent) { return pick(1, 100) <= percent; }

    void append_literals(bytes& nibbles, std::uint32_t count)
    {
        bytes literals;
        for (std::uint32_t i = 0; i < count; ++i) {
            literals.push_back(static_cast<std::uint8_t>(pick(0, 15)));
        }
        testing_support::append_literal_run(nibbles, literals);
    }

    std::mt19937 random_;
    token_mix mix_;
};

class DecoderAgainstReference : public ::testing::TestWithParam<codec::quick_loop> {
protected:
    static void expect_agreement(token_mix mix, std::uint32_t seeds);
};

void DecoderAgainstReference::expect_agreement(token_mix mix, std::uint32_t seeds)
{
    const auto rounds = static_cast<std::uint32_t>(testing_support::rounds_of(static_cast<int>(seeds), 4));
    for (std::uint32_t seed = 1; seed <= rounds; ++seed) {
        const bytes stream = stream_builder(seed, mix).build();
        ASSERT_TRUE(testing_support::decodes_as_reference(stream, reference::decode(stream), GetParam()))
            << "seed " << seed;
    }
}

TEST_P(DecoderAgainstReference, AgreesOnRandomStreams)
{
    expect_agreement(mixed_tokens, 3000);
}

TEST_P(DecoderAgainstReference, AgreesOnTokenDenseStreams)
{
    expect_agreement(dense_tokens, 1000);
}

// What a workspace used before may hold in out_buf: anything. Each entry
// above 15, which no nibble is, and unlike its neighbours, so that one
// copied from elsewhere shows.
std::uint8_t left_over(std::ptrdiff_t i)
{
    return static_cast<std::uint8_t>(16 + i % 233);
}

// Decodes `stream` with out_buf full of left_over entries, and checks that
// the decoder read none of them: the status and the nibbles are the
// reference's, the entries that its copies may write past out_len read 0,
// every entry after those still holds what it held, and the packing, whose
// odd last byte takes entry out_len, gives the reference's bytes.
::testing::AssertionResult decodes_over_left_overs(codec::nibble_buffers& buffers, const bytes& stream,
                                                   codec::quick_loop loop)
{
    codec::reset_buffers(buffers);
    for (std::ptrdiff_t i = 0; i < codec::NIBBLE_CAPACITY; ++i) {
        buffers.out_buf[i] = left_over(i);
    }
    std::copy(stream.begin(), stream.end(), buffers.in_buf);
    codec::split_nibbles(buffers, static_cast<std::int32_t>(stream.size()));
    const codec::decode_status status = codec::decode_stream(buffers, loop);
    const reference::result expected = reference::decode(stream);
    if (status != testing_support::codec_status(expected.status)) {
        return ::testing::AssertionFailure() << "status " << static_cast<int>(status);
    }
    const std::uint8_t* const out = buffers.out_buf;
    if (!std::equal(out, out + buffers.out_len, expected.nibbles.begin(), expected.nibbles.end())) {
        return ::testing::AssertionFailure() << "other nibbles than the reference's";
    }
    const std::int32_t cleared = std::min(buffers.out_len + codec::COPY_OVERSHOOT, codec::NIBBLE_CAPACITY);
    for (std::ptrdiff_t i = buffers.out_len; i < codec::NIBBLE_CAPACITY; ++i) {
        if (out[i] != (i < cleared ? 0 : left_over(i))) {
            return ::testing::AssertionFailure()
                   << "entry " << i << " of out_buf, " << buffers.out_len << " nibbles decoded, holds " << int{out[i]};
        }
    }
    if (status == codec::decode_status::ok) {
        const std::int32_t m = codec::pack_nibbles(buffers);
        const bytes packed = encoder::to_bytes(expected.nibbles);
        if (!std::equal(out, out + m, packed.begin(), packed.end())) {
            return ::testing::AssertionFailure() << "the packed bytes differ";
        }
    }
    if (!testing_support::guards_intact(buffers)) {
        return ::testing::AssertionFailure() << "the decoder wrote past the end of in_buf or out_buf";
    }
    return ::testing::AssertionSuccess();
}

// The decoder needs nothing of out_buf past out_len (a workspace that a
// caller reuses holds there what the last run left), and clears what the
// packing reads.
TEST_P(DecoderAgainstReference, ReadsNothingPastTheOutput)
{
    const std::unique_ptr<codec::nibble_buffers> buffers = testing_support::fresh_buffers();
    for (const token_mix mix : {mixed_tokens, dense_tokens}) {
        for (int seed = 1; seed <= testing_support::rounds_of(300, 4); ++seed) {
            const bytes stream = stream_builder(static_cast<std::uint32_t>(seed), mix).build();
            ASSERT_TRUE(decodes_over_left_overs(*buffers, stream, GetParam())) << "seed " << seed;
        }
    }
}

// Every quick loop, in every build: an optimised build on a processor with
// AVX2, MOVBE and a fast pext runs the window loop by default, and the
// other two only here.
INSTANTIATE_TEST_SUITE_P(QuickLoops, DecoderAgainstReference, ::testing::ValuesIn(testing_support::every_quick_loop),
                         [](const ::testing::TestParamInfo<codec::quick_loop>& test) {
                             return std::string(testing_support::quick_loop_name(test.param));
                         });

}  // namespace
