// nib_decode against the reference decoder on many streams: nibenc's
// streams of random data, and the same with bytes changed, cut off, with
// data after them, several in a row, padded past the read limit; and random
// bytes. One workspace serves every call, as a caller's would.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "nibdec.h"
#include "tests/codec_run.h"
#include "tests/lib/library_check.h"
#include "tests/lib/source_maker.h"
#include "tests/slow_run.h"

namespace {

using library_support::bytes;
using library_support::source_maker;

TEST(LibraryAgainstReference, RandomStreamsInOneWorkspace)
{
    std::vector<std::uint64_t> workspace(nib_workspace_size() / 8 + 1);
    for (int round = 1; round <= testing_support::rounds_of(400, 4); ++round) {
        const auto seed = static_cast<std::uint32_t>(round);
        const bytes src = source_maker(seed).make();
        ASSERT_EQ(library_support::disagreement(workspace.data(), src, library_support::expected_of(src)), "")
            << "seed " << seed << ", " << src.size() << " bytes";
    }
}

}  // namespace
