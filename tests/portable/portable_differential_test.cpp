// nib_decode_packed against the reference decoder, as nib_decode is held
// against it: the same generated streams (random data and its damaged,
// cut, joined and padded streams, and random bytes), every seed of the
// fuzz targets that decode (hand-made streams of every token kind, long
// and wrapping codes, every refusal, streams that fill the largest read),
// and the arguments nib_decode refuses. Each stream is decoded in place
// too, with the margin nib_decode_margin tells and with a byte less.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "nibdec.h"
#include "nibdec_packed.h"
#include "tests/largest_read.h"
#include "tests/lib/library_check.h"
#include "tests/lib/source_maker.h"
#include "tests/portable/portable_check.h"
#include "tests/slow_run.h"

namespace {

using library_support::bytes;

TEST(PortableAgainstReference, RandomStreams)
{
    for (int round = 1; round <= testing_support::rounds_of(400, 4); ++round) {
        const auto seed = static_cast<std::uint32_t>(round);
        const bytes src = library_support::source_maker(seed).make();
        const library_support::expectation expected = library_support::expected_of(src);
        ASSERT_EQ(portable_support::disagreement(src, expected), "") << "seed " << seed << ", " << src.size() << " bytes";
        ASSERT_EQ(portable_support::in_place_disagreement(src, expected), "")
            << "seed " << seed << ", " << src.size() << " bytes";
    }
}

TEST(PortableAgainstReference, SeedsOfTheDecodingFuzzTargets)
{
    std::size_t files = 0;
    for (const char* target : {"decoder", "largest_read", "library"}) {
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(NIBDEC_FUZZ_CORPUS_DIR) / target)) {
            std::ifstream in(entry.path(), std::ios::binary);
            const bytes src{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            const library_support::expectation expected = library_support::expected_of(src);
            ASSERT_EQ(portable_support::disagreement(src, expected), "") << entry.path();
            ASSERT_EQ(portable_support::in_place_disagreement(src, expected), "") << entry.path();
            ++files;
        }
    }
    EXPECT_GT(files, 0U) << "no seeds in " << NIBDEC_FUZZ_CORPUS_DIR;
}

// A stream that fills the read, its last token whole or cut off, then the
// byte past the limit: only a whole last token and an end marker in that
// byte's high nibble make it decode, whatever follows.
TEST(PortableAgainstReference, TheByteAfterTheLargestRead)
{
    const bytes whole = {0x2, 0xA};  // a literal run of one nibble
    const bytes cut = {0x6, 0x1};    // a literal run of three, two nibbles missing
    const bytes cut_by_one = {0x6, 0x1, 0x2};
    for (const bytes& tail : {whole, cut, cut_by_one}) {
        for (const int next : {0x00, 0x0F, 0x10, 0x1F, 0x80, 0xF0}) {
            bytes src = testing_support::largest_read_ending_in_nibbles(tail);
            src.push_back(static_cast<std::uint8_t>(next));
            src.push_back(0xFF);
            ASSERT_EQ(portable_support::disagreement(src, library_support::expected_of(src)), "")
                << tail.size() << " nibbles of the last token, then " << next;
        }
    }
}

// The table of nib_decode's own test: a NULL dst_len, or a NULL src or dst
// with a length, is refused; NULL with a length of 0 is not.
TEST(PortableArguments, NullPointersAsNibDecode)
{
    const bytes src = {0x4A, 0xBE, 0x20};  // "AB", 4 nibbles from 2 back, the end marker: AB AB AB
    const std::uint8_t end_marker[] = {0x00};
    std::uint8_t dst[8];
    struct call {
        const char* what;
        const void* src;
        std::size_t src_len;
        void* dst;
        std::size_t dst_cap;
        bool dst_len;
        nib_status status;
    };
    const call calls[] = {
        {"no dst_len", src.data(), src.size(), dst, sizeof dst, false, NIB_INVALID_ARGUMENT},
        {"no src, a length", nullptr, 3, dst, sizeof dst, true, NIB_INVALID_ARGUMENT},
        {"no dst, a capacity", src.data(), src.size(), nullptr, 8, true, NIB_INVALID_ARGUMENT},
        {"no src, no length", nullptr, 0, dst, sizeof dst, true, NIB_OK},
        {"no dst, no capacity, nothing to decode", end_marker, 1, nullptr, 0, true, NIB_OK},
        {"no dst, no capacity", src.data(), src.size(), nullptr, 0, true, NIB_DST_TOO_SMALL},
    };
    for (const call& c : calls) {
        std::size_t dst_len = 99;
        std::size_t src_used = 99;
        EXPECT_EQ(nib_decode_packed(c.src, c.src_len, c.dst, c.dst_cap, c.dst_len ? &dst_len : nullptr, &src_used),
                  c.status)
            << c.what;
        EXPECT_EQ(src_used, c.status == NIB_OK && c.src_len != 0 ? c.src_len : 0U) << c.what;
        if (c.dst_len) {
            EXPECT_EQ(dst_len, 0U) << c.what;
        }
    }
    std::size_t dst_len = 0;
    EXPECT_EQ(nib_decode_packed(src.data(), src.size(), dst, sizeof dst, &dst_len, nullptr), NIB_OK);
    EXPECT_EQ(dst_len, 3U);
    EXPECT_EQ(bytes(dst, dst + dst_len), bytes({0xAB, 0xAB, 0xAB}));
}

}  // namespace
