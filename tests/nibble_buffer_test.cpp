#include "codec/nibble_buffer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/case_name.h"
#include "tests/codec_run.h"

namespace {

// Each test runs with each conversion, the widest and the narrow one.
class NibbleBuffer : public ::testing::TestWithParam<codec::conversion> {
protected:
    const std::unique_ptr<codec::nibble_buffers> buffers = testing_support::fresh_buffers();
    std::uint8_t* const in_buf = buffers->in_buf;
    std::uint8_t* const out_buf = buffers->out_buf;
    const codec::conversion conversion = GetParam();
};

TEST_P(NibbleBuffer, SplitPutsTheHighNibbleFirst)
{
    in_buf[0] = 0xA7;
    in_buf[1] = 0x0F;
    in_buf[2] = 0xF0;
    codec::split_nibbles(*buffers, 3, conversion);
    EXPECT_EQ(buffers->in_len, 6);
    EXPECT_EQ(std::vector<int>(in_buf, in_buf + 6), (std::vector<int>{0xA, 0x7, 0x0, 0xF, 0xF, 0x0}));
}

TEST_P(NibbleBuffer, SplitOfNothingOnlySetsTheLength)
{
    in_buf[0] = 0x55;
    codec::split_nibbles(*buffers, 0, conversion);
    EXPECT_EQ(buffers->in_len, 0);
    EXPECT_EQ(in_buf[0], 0x55);
}

// The largest read fills in_buf to its last entry: every byte must land in
// its own two entries although the split runs in place.
TEST_P(NibbleBuffer, SplitOfTheLargestReadKeepsEveryByte)
{
    for (std::int32_t i = 0; i < codec::READ_LIMIT; ++i) {
        in_buf[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    codec::split_nibbles(*buffers, codec::READ_LIMIT, conversion);
    ASSERT_EQ(buffers->in_len, codec::IN_CAPACITY);
    EXPECT_TRUE(testing_support::guards_intact(*buffers));
    for (std::int32_t i = 0; i < codec::READ_LIMIT; ++i) {
        const auto b = static_cast<std::uint8_t>(i * 7 + 3);
        ASSERT_EQ(in_buf[2 * i], b >> 4) << "byte " << i;
        ASSERT_EQ(in_buf[2 * i + 1], b & 0x0F) << "byte " << i;
    }
}

struct pack_case {
    const char* name;
    std::vector<std::uint8_t> nibbles;
    std::vector<int> bytes;
};

void PrintTo(const pack_case& c, std::ostream* os)
{
    *os << c.name;
}

class Pack : public ::testing::TestWithParam<pack_case> {};

TEST_P(Pack, PacksTwoNibblesToAByteHighFirst)
{
    const pack_case& c = GetParam();
    for (const codec::conversion conversion : testing_support::conversions_here()) {
        const std::unique_ptr<codec::nibble_buffers> buffers = testing_support::fresh_buffers();
        std::copy(c.nibbles.begin(), c.nibbles.end(), buffers->out_buf);
        buffers->out_len = static_cast<std::int32_t>(c.nibbles.size());
        const std::int32_t m = codec::pack_nibbles(*buffers, conversion);
        EXPECT_EQ(std::vector<int>(buffers->out_buf, buffers->out_buf + m), c.bytes);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, Pack,
                         ::testing::Values(pack_case{"no_nibbles", {}, {}},
                                           pack_case{"odd_count_ends_in_a_low_0", {0x1, 0x2, 0x3}, {0x12, 0x30}},
                                           pack_case{"even_count", {0xA, 0xB, 0x0, 0x1}, {0xAB, 0x01}},
                                           pack_case{"one_nibble", {0xF}, {0xF0}}),
                         testing_support::case_name<pack_case>);
// clang-format on

TEST_P(NibbleBuffer, PackOfAFullBufferGivesTheLargestOutput)
{
    for (std::int32_t i = 0; i < codec::NIBBLE_CAPACITY; ++i) {
        out_buf[i] = static_cast<std::uint8_t>(i % 16);
    }
    buffers->out_len = codec::NIBBLE_CAPACITY;
    ASSERT_EQ(codec::pack_nibbles(*buffers, conversion), 65536);
    EXPECT_TRUE(testing_support::guards_intact(*buffers));
    for (std::int32_t i = 0; i < 65536; ++i) {
        ASSERT_EQ(out_buf[i], ((2 * i) % 16) << 4 | ((2 * i + 1) % 16)) << "byte " << i;
    }
}

// Split then pack gives the bytes back, for sizes on both sides of every
// block width the conversions use and of the whole buffer, with bytes that
// never repeat within a block, so that a block put together in the wrong
// order shows. An odd nibble count packs its last nibble with a low 0.
// Splitting from another buffer, and packing into one, give the same bytes,
// and the pack writes nothing past them.
TEST_P(NibbleBuffer, PackGivesBackWhatSplitTook)
{
    for (const std::int32_t n : {1, 15, 16, 17, 31, 32, 33, 47, 48, 63, 64, 65, 95, 96, 97, 1000, 65535, 65536}) {
        std::vector<std::uint8_t> original(static_cast<std::size_t>(n));
        for (std::int32_t i = 0; i < n; ++i) {
            original[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 37 + (i >> 8) + 1);
        }
        for (const bool odd : {false, true}) {
            codec::reset_buffers(*buffers);
            std::copy(original.begin(), original.end(), in_buf);
            codec::split_nibbles(*buffers, n, conversion);
            if (!odd) {
                // Split from elsewhere, the same nibbles.
                const std::unique_ptr<codec::nibble_buffers> other = testing_support::fresh_buffers();
                codec::split_nibbles_from(*other, original.data(), n, conversion);
                ASSERT_EQ(other->in_len, 2 * n);
                ASSERT_TRUE(std::equal(in_buf, in_buf + 2 * n, other->in_buf)) << n << " bytes, split from elsewhere";
            }
            buffers->out_len = buffers->in_len - (odd ? 1 : 0);
            std::copy(in_buf, in_buf + buffers->out_len, out_buf);
            std::vector<std::uint8_t> expected = original;
            if (odd) {
                expected[static_cast<std::size_t>(n - 1)] &= 0xF0;
            }
            // Packed elsewhere first, which leaves out_buf for the packing in place; a
            // destination one byte too small is left untouched.
            std::vector<std::uint8_t> elsewhere(static_cast<std::size_t>(n) + 1, 0xEE);
            ASSERT_EQ(codec::pack_nibbles_to(*buffers, elsewhere.data(), elsewhere.size() - 2, conversion), n);
            ASSERT_EQ(elsewhere, std::vector<std::uint8_t>(elsewhere.size(), 0xEE)) << n << " bytes";
            ASSERT_EQ(codec::pack_nibbles_to(*buffers, elsewhere.data(), static_cast<std::size_t>(n), conversion), n);
            expected.push_back(0xEE);
            ASSERT_EQ(elsewhere, expected) << n << " bytes, odd " << odd << ", elsewhere";
            expected.pop_back();
            ASSERT_EQ(codec::pack_nibbles(*buffers, conversion), n) << n << " bytes";
            ASSERT_EQ(std::vector<std::uint8_t>(out_buf, out_buf + n), expected) << n << " bytes, odd " << odd;
        }
    }
}

// Both conversions in every build; where the processor or the build has
// no wider one, the narrow one runs for both.
INSTANTIATE_TEST_SUITE_P(Conversions, NibbleBuffer,
                         ::testing::Values(codec::conversion::widest, codec::conversion::narrow),
                         [](const ::testing::TestParamInfo<codec::conversion>& test) {
                             return std::string(testing_support::conversion_name(test.param));
                         });

}  // namespace
