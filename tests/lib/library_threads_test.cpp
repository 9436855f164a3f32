// Eight threads at once, each decoding its own streams in its own
// workspace, and encoding: every result as when one thread does it all.
// Run under ThreadSanitizer by the tsan preset.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "nibdec.h"
#include "tests/lib/encoded.h"

namespace {

using bytes = std::vector<std::uint8_t>;

constexpr int THREADS = 8;
// Twenty rounds over eight streams take each thread through every stream twice and through four of
// them a third time.
constexpr int ROUNDS = 20;

// The seed, the size and the number of distinct byte values all grow with the thread, so the
// streams differ: thread 0 gets at least 2000 bytes of 4 values, thread 7 at least 23000 of 11.
// The last run may pass the size by up to 8 bytes, still well within the 65536 of the decode
// buffer.
bytes data_of(int thread)
{
    std::mt19937 random(static_cast<std::uint32_t>(thread) + 1);
    bytes data;
    const std::size_t size = 2000 + 3000 * static_cast<std::size_t>(thread);
    while (data.size() < size) {
        const auto word = static_cast<std::uint8_t>(random() % (4 + static_cast<unsigned>(thread)));
        data.insert(data.end(), random() % 9 + 1, word);
    }
    return data;
}

using library_support::encoded;

TEST(LibraryThreads, EightThreadsDecodeAndEncodeAtOnce)
{
    std::vector<bytes> data;
    std::vector<bytes> streams;
    for (int t = 0; t < THREADS; ++t) {
        data.push_back(data_of(t));
        streams.push_back(encoded(data.back()));
    }

    // One slot per thread, written by that thread alone and read after the joins, so the counts
    // need no lock.
    std::vector<int> faults(THREADS, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            // Rounded up to whole words, and kept across rounds so that later calls find what
            // earlier ones left.
            std::vector<std::uint64_t> workspace(nib_workspace_size() / 8 + 1);
            bytes decoded(65536);
            for (int round = 0; round < ROUNDS; ++round) {
                // Each thread decodes its neighbours' streams too, in turn.
                const auto s = static_cast<std::size_t>((t + round) % THREADS);
                std::size_t size = 0;
                std::size_t used = 0;
                // Rounds 4, 9, 14 and 19 pass no workspace.
                const nib_status status = nib_decode(round % 5 == 4 ? nullptr : workspace.data(), streams[s].data(),
                                                     streams[s].size(), decoded.data(), decoded.size(), &size, &used);
                if (status != NIB_OK || used != streams[s].size() ||
                    bytes(decoded.begin(), decoded.begin() + static_cast<std::ptrdiff_t>(size)) != data[s]) {
                    ++faults[static_cast<std::size_t>(t)];
                }
            }
            // Encodes while other threads may still be running, against the stream made before any
            // started.
            if (encoded(data[static_cast<std::size_t>(t)]) != streams[static_cast<std::size_t>(t)]) {
                ++faults[static_cast<std::size_t>(t)];
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(faults, std::vector<int>(THREADS, 0));
}

}  // namespace
