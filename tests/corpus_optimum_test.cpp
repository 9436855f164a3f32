// The smallest streams of the benchmark corpus: the least nibbles and, of
// those, the fewest tokens that decode to each file. These figures belong
// to the format, not to the encoder, so any change that makes the encoder
// faster must keep them, even where a tie gives other bytes. Over 64 KiB of
// input, literal runs take count codes of up to six nibbles, which the
// exhaustive tests of encoder_test.cpp reach only with a run or two.
//
// Where they come from: each is what nibenc gives for the file, read off
// nibdump's summary (`nibenc FILE OUT; nibdump OUT`: the stream's nibbles
// are its end_marker offset plus one, its tokens literal_runs plus
// back_references). The disabled test below checks them against the
// exhaustive search of tests/exhaustive_parse.h, with nothing pruned: it
// agreed on every file but runs.bin, in half a minute to two minutes a
// file, too slow to run each time; on runs.bin, whose long runs make the
// search cubic, it runs far longer and was not waited for. For a file that
// bench/corpus/make_corpus.py makes anew, take nibenc's figures and check
// them with
//     corpus_tests --gtest_also_run_disabled_tests --gtest_filter='*DISABLED_*'
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "encoder/encoder.h"
#include "encoder/nibble_string.h"
#include "encoder/optimal_parse.h"
#include "tests/codec_run.h"
#include "tests/exhaustive_parse.h"
#include "tests/reference/reference_decoder.h"

namespace {

using testing_support::bytes;

struct corpus_case {
    const char* file;
    std::size_t stream_nibbles;  // with the end marker, before the padding
    std::size_t tokens;
};

void PrintTo(const corpus_case& c, std::ostream* os)
{
    *os << c.file;
}

bytes read_corpus(const std::string& name)
{
    std::ifstream in(std::string(NIBDEC_CORPUS_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CorpusOptimum : public testing::TestWithParam<corpus_case> {};

TEST_P(CorpusOptimum, KeepsTheLeastNibblesAndTokens)
{
    const bytes input = read_corpus(GetParam().file);
    ASSERT_FALSE(input.empty()) << "cannot read " << GetParam().file;
    const bytes nibbles = encoder::to_nibbles(input);
    const bytes stream = encoder::encode_nibbles(nibbles);
    EXPECT_EQ(stream.size(), GetParam().stream_nibbles);
    EXPECT_EQ(encoder::optimal_parse(nibbles).size(), GetParam().tokens);
    const reference::result decoded = reference::decode(encoder::to_bytes(stream));
    ASSERT_EQ(decoded.status, reference::status::ok);
    EXPECT_EQ(decoded.nibbles, nibbles);
}

// The figures are those of the exhaustive search, which counts the end
// marker among the tokens.
TEST_P(CorpusOptimum, DISABLED_AreThoseOfTheExhaustiveSearch)
{
    const bytes input = read_corpus(GetParam().file);
    ASSERT_FALSE(input.empty()) << "cannot read " << GetParam().file;
    const reference::stream_size smallest = reference::smallest_stream(encoder::to_nibbles(input));
    EXPECT_EQ(smallest.nibbles, static_cast<std::int64_t>(GetParam().stream_nibbles));
    EXPECT_EQ(smallest.tokens, static_cast<std::int64_t>(GetParam().tokens) + 1);
}

std::string file_stem(const testing::TestParamInfo<corpus_case>& param)
{
    const std::string name = param.param.file;
    return name.substr(0, name.find('.'));
}

// random.bin is one literal run: no back-reference pays for itself there.
INSTANTIATE_TEST_SUITE_P(Corpus, CorpusOptimum,
                         testing::Values(corpus_case{"code.bin", 48366, 8193}, corpus_case{"image.ppm", 85984, 7869},
                                         corpus_case{"matches.bin", 115744, 15201},
                                         corpus_case{"random.bin", 131079, 1}, corpus_case{"runs.bin", 627, 125},
                                         corpus_case{"text.txt", 43986, 7898}),
                         file_stem);

}  // namespace
