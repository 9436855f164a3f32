// A workspace of exactly nib_workspace_size() bytes at each address that
// its buffers' alignment tells apart: nib_decode stays inside it, whose
// last byte lies just below a guard page or canaries, on streams that use
// the whole of both buffers. A size without the alignment's slack puts the
// buffers' counts past its end at some of these addresses.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "codec/nibble_buffer.h"
#include "nibdec.h"
#include "tests/codec_run.h"
#include "tests/largest_read.h"
#include "tests/lib/guarded_memory.h"
#include "tests/lib/library_check.h"
#include "tests/lib/encoded.h"

namespace {

using library_support::bytes;
using library_support::guarded_memory;

using library_support::encoded;

TEST(LibraryWorkspace, ExactSizeAtEveryAlignmentStaysInside)
{
    static_assert(alignof(codec::nibble_buffers) == guarded_memory::BOUNDARY);
    const std::vector<bytes> streams = {
        encoded(bytes(65536, 0x5C)),  // 131,072 nibbles: all of out_buf
        // 131,069 bytes and an end marker after them: all of in_buf
        [] {
            bytes src = testing_support::largest_read_ending_in(testing_support::from_hex("2A"));
            src.push_back(0x0F);
            return src;
        }(),
    };
    for (const bytes& src : streams) {
        const library_support::expectation expected = library_support::expected_of(src);
        ASSERT_EQ(expected.status, NIB_OK);
        for (std::size_t misalignment = 0; misalignment < guarded_memory::BOUNDARY; ++misalignment) {
            SCOPED_TRACE(testing::Message() << src.size() << "-byte stream, workspace at 64 n + " << misalignment);
            guarded_memory workspace(nib_workspace_size(), misalignment, 0xFF);
            bytes dst(expected.output.size());
            std::size_t dst_len = 0;
            std::size_t src_used = 0;
            ASSERT_EQ(nib_decode(workspace.data(), src.data(), src.size(), dst.data(), dst.size(), &dst_len, &src_used),
                      NIB_OK);
            EXPECT_EQ(workspace.changed_canaries(), 0U) << "written outside the workspace";
            EXPECT_EQ(dst, expected.output);
            EXPECT_EQ(src_used, expected.src_used);
        }
    }
}

}  // namespace
