// What nib_encode and a nib_decode without a workspace do when memory runs
// out: each allocation that the call makes fails in turn, and each time the
// call returns NIB_OUT_OF_MEMORY, having thrown nothing, aborted nothing and
// leaked nothing (which the sanitizer and valgrind builds check), with its
// sizes at 0.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "nibdec.h"

namespace {

// Allocations counted while `counting`; the one numbered `failing` fails.
bool counting = false;
long allocations = 0;
long failing = -1;

void* allocate(std::size_t size)
{
    if (counting && allocations++ == failing) {
        return nullptr;
    }
    return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

// An optimising GCC inlines these replacements where new and delete are
// called, and then takes the free of what the replaced new returned for a
// mismatched pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size)
{
    if (void* p = allocate(size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

using bytes = std::vector<std::uint8_t>;

// Runs `call` with its allocation number `n` failing (none for -1), and
// returns its status; `allocations` is then the number it asked for.
template <typename Call>
nib_status with_allocation_failing(long n, Call call)
{
    allocations = 0;
    failing = n;
    counting = true;
    const nib_status status = call();
    counting = false;
    return status;
}

template <typename Call>
void expect_out_of_memory_at_each_allocation(Call call)
{
    ASSERT_EQ(with_allocation_failing(-1, call), NIB_OK);
    const long count = allocations;
    ASSERT_GT(count, 0);
    // Every allocation where there are few; a spread of them otherwise.
    const long step = count / 200 + 1;
    for (long n = 0; n < count; n += step) {
        EXPECT_EQ(with_allocation_failing(n, call), NIB_OUT_OF_MEMORY) << "allocation " << n << " of " << count;
    }
}

TEST(LibraryMemory, EncodeReturnsOutOfMemoryAtEachFailedAllocation)
{
    bytes input;
    for (int i = 0; input.size() < 5000; ++i) {
        input.insert(input.end(), static_cast<std::size_t>(i % 7 + 1), static_cast<std::uint8_t>(i % 13));
    }
    bytes stream(nib_encode_bound(input.size()));
    std::size_t size = 0;
    expect_out_of_memory_at_each_allocation([&] {
        const nib_status status = nib_encode(input.data(), input.size(), stream.data(), stream.size(), &size);
        EXPECT_TRUE(status == NIB_OK || size == 0);
        return status;
    });
}

TEST(LibraryMemory, DecodeWithoutAWorkspaceReturnsOutOfMemory)
{
    const bytes stream = {0x4A, 0xBE, 0x20};
    std::uint8_t dst[8];
    std::size_t size = 0;
    std::size_t used = 0;
    // Poison, which NIB_OUT_OF_MEMORY leaves at 0.
    const auto decode = [&] {
        size = 99;
        used = 99;
        const nib_status status = nib_decode(nullptr, stream.data(), stream.size(), dst, sizeof dst, &size, &used);
        EXPECT_EQ(size, status == NIB_OK ? 3U : 0U);
        EXPECT_EQ(used, status == NIB_OK ? 3U : 0U);
        return status;
    };
    expect_out_of_memory_at_each_allocation(decode);
}

}  // namespace
