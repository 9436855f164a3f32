#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "cli/heap_reserve.h"

namespace cli {

// What it buys, a whole nibenc run of a 64 KiB corpus file (hyperfine,
// pinned, transparent huge pages on madvise): code.bin 13.5 ms against
// 15.7 ms with the mallopt calls alone and 15.7 ms with neither; text.txt
// 12.6 ms against 14.3 and 14.7 ms. The system time is the page faults.
#if defined(__GLIBC__)
namespace {

// The huge page of x86-64, and of arm64 with 4 KiB pages. Where the
// system's huge pages are smaller, the blocks are aligned to them as well.
constexpr std::uintptr_t HUGE_PAGE = std::uintptr_t{1} << 21;

// Larger than any allocation of a run and than its heap: as the size from
// which glibc maps an allocation apart, it has every allocation come from
// the heap, and as the free space at the heap's top from which glibc gives
// memory back to the system, it has the heap never shrink.
constexpr int KEPT_HEAP = 32 << 20;

// Between the pad and the first block: room for malloc's headers, so that
// the first allocation after the pad starts just below the boundary.
constexpr std::uintptr_t HEADER_ROOM = 64;

// The heap from its free top up to the first block's boundary, held for
// the run so that the allocations that follow start at the boundary, and
// freed as the process ends. Only its header is ever written, so it holds
// no memory.
struct pad_block {
    void* start = nullptr;
    ~pad_block() { std::free(start); }
};
pad_block pad;

// Blocks of huge pages for `size` bytes: as many as it fills at least half
// of, so that small sizes take none and no block is mostly idle.
constexpr std::size_t huge_blocks(std::size_t size)
{
    return (size + HUGE_PAGE / 2) / HUGE_PAGE;
}

void align_to_huge_blocks(std::size_t blocks)
{
    // glibc hands out a large request from the start of the heap's free top,
    // growing it as far as asked: a probe of one block more than needed says
    // where that start is and makes room for the blocks at the next boundary.
    const std::size_t span = (blocks + 1) * HUGE_PAGE;
    void* probe = std::malloc(span);
    if (probe == nullptr) {
        return;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(probe);
    std::free(probe);
    const std::uintptr_t first = (start + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    if (first - start > HEADER_ROOM) {
        pad.start = std::malloc(first - start - HEADER_ROOM);
    }
    // Before any page of the blocks is written: a block of which one page
    // has faulted in as a small page stays in small pages.
#if defined(MADV_HUGEPAGE)
    madvise(reinterpret_cast<void*>(first), blocks * HUGE_PAGE, MADV_HUGEPAGE);
#endif
}

}  // namespace

void reserve_heap(std::size_t size)
{
    if (mallopt(M_MMAP_THRESHOLD, KEPT_HEAP) == 0 || mallopt(M_TRIM_THRESHOLD, KEPT_HEAP) == 0) {
        return;
    }
    const std::size_t blocks = huge_blocks(size);
    if (blocks > 0) {
        align_to_huge_blocks(blocks);
    }
}

#else

// Other C libraries' allocators keep their own ways.
void reserve_heap(std::size_t) {}

#endif

}  // namespace cli
