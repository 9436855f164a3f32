// The encoder's memory against its bound (encoder::encode_memory_bound),
// which nibenc sizes its heap by: the most bytes that the encoder's
// allocations hold at once (counted by bench/allocation_count.cpp), on each
// file of the corpus and on its first KiB, where the fixed tables weigh the
// most.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/allocation_count.h"
#include "bench/corpus.h"
#include "encoder/encoder.h"

namespace {

using bytes = std::vector<std::uint8_t>;

// The most bytes that encoding `input` holds at once.
std::size_t peak_of_encoding(const bytes& input)
{
    bench::restart_count();
    const bytes stream = encoder::encode(input);
    EXPECT_FALSE(stream.empty());
    return bench::peak_bytes();
}

class EncoderMemory : public testing::TestWithParam<bench::corpus_entry> {};

TEST_P(EncoderMemory, StaysWithinItsBound)
{
    const bytes input = bench::corpus_file(GetParam().file_name);
    ASSERT_FALSE(input.empty()) << "cannot read " << GetParam().file_name;
    for (const std::size_t n : {input.size(), std::min<std::size_t>(input.size(), 1024)}) {
        const bytes head(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_LE(peak_of_encoding(head), encoder::encode_memory_bound(n))
            << GetParam().file_name << ", " << n << " bytes";
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, EncoderMemory, testing::ValuesIn(bench::corpus),
                         [](const testing::TestParamInfo<bench::corpus_entry>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
