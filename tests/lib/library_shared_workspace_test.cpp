// One workspace that eight threads decode in at once, as the header forbids:
// the results may be wrong, but no call writes outside the workspace and
// its own dst, nor crashes, and the workspace decodes right again once one
// thread has it. Each call of one thread may see the counts and the
// buffers change under it at any point.
//
// A deliberate data race, so its own program, which the tsan preset leaves
// out.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <random>
#include <thread>
#include <vector>

#include "codec/decoder.h"
#include "codec/nibble_buffer.h"
#include "nibdec.h"
#include "tests/lib/guarded_memory.h"
#include "tests/lib/encoded.h"

namespace {

using bytes = std::vector<std::uint8_t>;
using library_support::guarded_memory;

constexpr int THREADS = 8;
constexpr int ROUNDS = 150;
constexpr std::size_t MOST_DECODED = 65536;

using library_support::encoded;

// Streams of every kind of call: long copies that fill the output (a
// back-reference of 131,071 nibbles, a literal run of 131,072, whole and
// cut off by the end of the input), many short tokens, a stream that fills
// the read, and each refusal of the decoder.
std::vector<bytes> streams()
{
    std::mt19937 random(5);
    bytes noise(MOST_DECODED);
    for (auto& byte : noise) {
        byte = static_cast<std::uint8_t>(random());
    }
    bytes words;
    while (words.size() < 40000) {
        words.insert(words.end(), random() % 9 + 1, static_cast<std::uint8_t>(random() % 6));
    }
    const bytes noise_stream = encoded(noise);
    return {
        encoded(bytes(MOST_DECODED, 0x77)),
        noise_stream,
        // The literal run of 131,072 nibbles cut off after about 100,000:
        // the rest read 0.
        bytes(noise_stream.begin(), noise_stream.begin() + 50000),
        encoded(words),
        bytes(131070, 0x71),                     // no end marker within the read
        encoded(bytes(MOST_DECODED - 1, 0x3C)),  // an odd count's last byte packed
        {0x2A, 0xF7, 0x77, 0x76, 0x00},          // a nibble, then a copy of 131,072 more: too much
        encoded(bytes(noise.begin(), noise.begin() + 1000)),
        {0x80},  // a back-reference with nothing before it
    };
}

// The out_len of the buffers that nib_decode places at the workspace's
// first 64-byte boundary, for a watch from outside the calls.
const volatile std::int32_t* out_len_in(std::uint8_t* workspace)
{
    constexpr std::size_t alignment = alignof(codec::nibble_buffers);
    const std::size_t skip = (alignment - reinterpret_cast<std::uintptr_t>(workspace) % alignment) % alignment;
    return reinterpret_cast<const volatile std::int32_t*>(workspace + skip +
                                                          offsetof(codec::nibble_buffers, out_len));
}

// Meanwhile the test's own thread watches out_len: the copies keep it
// within out_buf whoever changes it between them, and so it never holds
// a count that would take a later copy outside the buffers.
TEST(LibrarySharedWorkspace, EightThreadsAtOnceWriteOnlyTheWorkspaceAndTheirDst)
{
    const std::vector<bytes> srcs = streams();
    for (const std::size_t misalignment : {std::size_t{0}, std::size_t{1}, std::size_t{37}}) {
        SCOPED_TRACE(misalignment);
        guarded_memory workspace(nib_workspace_size(), misalignment, 0xFF);
        std::vector<std::unique_ptr<guarded_memory>> dsts;
        for (int t = 0; t < THREADS; ++t) {
            dsts.push_back(std::make_unique<guarded_memory>(MOST_DECODED, 0, 0));
        }
        // A call before the threads: the counts then hold what a call leaves.
        std::size_t first_len = 0;
        ASSERT_EQ(nib_decode(workspace.data(), srcs[0].data(), srcs[0].size(), dsts[0]->data(), dsts[0]->size(),
                             &first_len, nullptr),
                  NIB_OK);
        std::vector<int> out_of_bounds(THREADS, 0);
        std::atomic<int> running{THREADS};
        std::vector<std::thread> threads;
        for (int t = 0; t < THREADS; ++t) {
            threads.emplace_back([&, t] {
                guarded_memory& dst = *dsts[static_cast<std::size_t>(t)];
                for (int round = 0; round < ROUNDS; ++round) {
                    const bytes& src = srcs[static_cast<std::size_t>(t + round) % srcs.size()];
                    std::size_t dst_len = 0;
                    std::size_t src_used = 0;
                    nib_decode(workspace.data(), src.data(), src.size(), dst.data(), dst.size(), &dst_len, &src_used);
                    if (dst_len > dst.size() || src_used > src.size()) {
                        ++out_of_bounds[static_cast<std::size_t>(t)];
                    }
                }
                --running;
            });
        }
        const volatile std::int32_t* const out_len = out_len_in(workspace.data());
        long out_len_outside = 0;
        while (running > 0) {
            const std::int32_t seen = *out_len;
            out_len_outside += seen < 0 || seen > codec::NIBBLE_CAPACITY ? 1 : 0;
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(out_of_bounds, std::vector<int>(THREADS, 0)) << "a dst_len or src_used past its buffer";
        EXPECT_EQ(out_len_outside, 0) << "times out_len was seen outside out_buf";
        EXPECT_EQ(workspace.changed_canaries(), 0U) << "written outside the workspace";
        for (int t = 0; t < THREADS; ++t) {
            EXPECT_EQ(dsts[static_cast<std::size_t>(t)]->changed_canaries(), 0U) << "written outside dst of " << t;
        }

        // One thread alone: the workspace decodes right again.
        const bytes data(MOST_DECODED, 0x77);
        std::size_t dst_len = 0;
        std::size_t src_used = 0;
        ASSERT_EQ(nib_decode(workspace.data(), srcs[0].data(), srcs[0].size(), dsts[0]->data(), dsts[0]->size(),
                             &dst_len, &src_used),
                  NIB_OK);
        EXPECT_EQ(bytes(dsts[0]->data(), dsts[0]->data() + dst_len), data);
        EXPECT_EQ(src_used, srcs[0].size());
    }
}

// What the decoder's last steps do with an out_len that another thread
// left outside out_buf: the clearing after the decoding and the packing
// stay inside out_buf, and the packing gives at most 65,536 bytes. (The
// copies never set such an out_len; these steps hold to out_buf even so.)
TEST(LibrarySharedWorkspace, ClearingAndPackingStayInOutBufWhateverOutLenHolds)
{
    constexpr std::int32_t capacity = codec::NIBBLE_CAPACITY;
    for (const std::int32_t out_len : {-1, -100, capacity + 1, capacity + 40, 3 * capacity,
                                       std::numeric_limits<std::int32_t>::max(),
                                       std::numeric_limits<std::int32_t>::min()}) {
        SCOPED_TRACE(out_len);
        guarded_memory memory(sizeof(codec::nibble_buffers), 0, 0);
        auto* const buffers = new (memory.data()) codec::nibble_buffers;
        buffers->out_len = out_len;
        EXPECT_EQ(codec::decode_stream(*buffers), codec::decode_status::ok);  // in_len 0: nothing to decode
        EXPECT_EQ(memory.changed_canaries(), 0U);
        for (const codec::conversion conversion : {codec::conversion::widest, codec::conversion::narrow}) {
            buffers->out_len = out_len;
            const std::int32_t m = codec::pack_nibbles(*buffers, conversion);
            EXPECT_GE(m, 0);
            EXPECT_LE(m, capacity / 2);
            EXPECT_EQ(memory.changed_canaries(), 0U);
        }
    }
}

}  // namespace
