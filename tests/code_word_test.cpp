// The count code's classes against the format's own numbers, and the
// class of the numbers at each boundary; the word-at-a-time reading of
// count codes against the nibble-by-nibble reading, on random words: where
// each code ends, and the number it holds for every code a word can hold,
// in each of the three codes; and the groups gathered by pext against
// those gathered by shifts.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>

#include "codec/code_word.h"
#include "codec/count_code.h"

namespace {

using codec::count_code;
using class_firsts = std::array<std::uint32_t, 8>;

// The smallest number of each class, k = 0 to 7 continuation nibbles, from
// the format: each class holds 2^w * 8^k numbers, and starts where the one
// before it ends.
constexpr class_firsts LITERAL_COUNT_FIRSTS = {0, 4, 36, 292, 2340, 18724, 149796, 1198372};
constexpr class_firsts MATCH_LENGTH_FIRSTS = {1, 5, 37, 293, 2341, 18725, 149797, 1198373};
constexpr class_firsts MATCH_DISTANCE_FIRSTS = {1, 9, 73, 585, 4681, 37449, 299593, 2396745};

std::uint8_t nibble_of(std::uint64_t word, std::int32_t j)
{
    return static_cast<std::uint8_t>((word >> (8 * j)) & 0xF);
}

// The number of the code from nibble `first` to nibble `last`, read as the
// format describes it, one nibble after the other.
std::uint32_t read_slowly(std::uint64_t word, count_code code, const class_firsts& firsts, std::int32_t first,
                          std::int32_t last)
{
    std::uint32_t value = (nibble_of(word, first) >> 1) & ((1U << code.width) - 1);
    for (std::int32_t j = first + 1; j <= last; ++j) {
        value = value * 8 + (nibble_of(word, j) >> 1);
    }
    return value + firsts[static_cast<std::size_t>(last - first)];
}

TEST(CountCode, ClassesStartWhereTheFormatSays)
{
    for (unsigned k = 0; k < 8; ++k) {
        EXPECT_EQ(codec::class_first(codec::literal_count_code, k), LITERAL_COUNT_FIRSTS[k]) << "class " << k;
        EXPECT_EQ(codec::class_first(codec::match_length_code, k), MATCH_LENGTH_FIRSTS[k]) << "class " << k;
        EXPECT_EQ(codec::class_first(codec::match_distance_code, k), MATCH_DISTANCE_FIRSTS[k]) << "class " << k;
    }
}

// Each class's first number and the number before it, in each code, and
// the largest 32-bit number, whose class only the listing's streams reach.
TEST(CountCode, ClassOfEachBoundary)
{
    // The class of 0xFFFFFFFF in each of the three codes.
    constexpr unsigned LARGEST_CLASS = 10;
    struct code_firsts {
        count_code code;
        const class_firsts& firsts;
    };
    for (const code_firsts& c : {code_firsts{codec::literal_count_code, LITERAL_COUNT_FIRSTS},
                                 code_firsts{codec::match_length_code, MATCH_LENGTH_FIRSTS},
                                 code_firsts{codec::match_distance_code, MATCH_DISTANCE_FIRSTS}}) {
        for (unsigned k = 0; k < c.firsts.size(); ++k) {
            EXPECT_EQ(codec::class_of(c.code, c.firsts[k]), k) << "first of class " << k;
            if (k > 0) {
                EXPECT_EQ(codec::class_of(c.code, c.firsts[k] - 1), k - 1) << "last of class " << k - 1;
            }
        }
        EXPECT_EQ(codec::class_of(c.code, 0xFFFFFFFFU), LARGEST_CLASS);
        EXPECT_EQ(codec::class_of(c.code, codec::class_first(c.code, LARGEST_CLASS)), LARGEST_CLASS);
        EXPECT_EQ(codec::class_of(c.code, codec::class_first(c.code, LARGEST_CLASS) - 1), LARGEST_CLASS - 1);
    }
}

// Eight random nibbles, one a byte, as the decoder loads them from in_buf.
std::uint64_t random_word(std::mt19937_64& random)
{
    return random() & 0x0F0F0F0F0F0F0F0FU;
}

template <count_code code>
void check_every_code_of(std::uint64_t word, const class_firsts& firsts)
{
    const std::uint32_t groups = codec::word_groups(word);
    for (std::int32_t first = 0; first < codec::WORD_NIBBLES; ++first) {
        for (std::int32_t last = first; last < codec::WORD_NIBBLES; ++last) {
            ASSERT_EQ(static_cast<std::uint32_t>(codec::number_in_word<code>(groups, first, last)),
                      read_slowly(word, code, firsts, first, last))
                << std::hex << "word " << word << std::dec << ", nibbles " << first << " to " << last;
        }
    }
}

TEST(CodeWord, ReadsEveryCodeAsTheNibblesDo)
{
    std::mt19937_64 random(12);
    for (int i = 0; i < 2000; ++i) {
        const std::uint64_t word = random_word(random);
        check_every_code_of<codec::literal_count_code>(word, LITERAL_COUNT_FIRSTS);
        check_every_code_of<codec::match_length_code>(word, MATCH_LENGTH_FIRSTS);
        check_every_code_of<codec::match_distance_code>(word, MATCH_DISTANCE_FIRSTS);
        // The token kind's bit above a first group of two bits is not part of the number.
        check_every_code_of<codec::literal_count_code>(word | 0x08, LITERAL_COUNT_FIRSTS);
    }
}

TEST(CodeWord, FindsWhereCodesEnd)
{
    std::mt19937_64 random(13);
    for (int i = 0; i < 2000; ++i) {
        const std::uint64_t word = random_word(random);
        std::uint64_t ends = codec::code_ends(word);
        for (std::int32_t j = 0; j < codec::WORD_NIBBLES; ++j) {
            if ((nibble_of(word, j) & 1) == 0) {
                ASSERT_NE(ends, 0U);
                ASSERT_EQ(codec::first_end(ends), j) << std::hex << "word " << word;
                ends &= ends - 1;
            }
        }
        ASSERT_EQ(ends, 0U) << std::hex << "word " << word;
    }
}

#if NIBDEC_X86_DISPATCH
TEST(CodeWord, PextGathersTheSameGroups)
{
    if (!codec::pext_is_fast()) {
        GTEST_SKIP() << "this processor has no fast pext";
    }
    std::mt19937_64 random(14);
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t word = random_word(random) | (i % 2 == 0 ? 0 : 0x08);
        ASSERT_EQ(codec::word_groups_pext(word), codec::word_groups(word)) << std::hex << "word " << word;
    }
}
#endif

// On every machine, big-endian ones too, nibble j of the word is entry j of
// the buffer it is loaded from.
TEST(CodeWord, HoldsEntryJAsNibbleJ)
{
    const std::uint8_t nibbles[codec::WORD_NIBBLES] = {0x1, 0x2, 0x3, 0x4, 0x5, 0x6, 0x7, 0x8};
    EXPECT_EQ(codec::code_word(nibbles), 0x0807060504030201U);
}

}  // namespace
