// Memory for a test of where nib_decode writes: a block of a given size at
// a given distance from a 64-byte boundary, with canary bytes on both sides
// that the test checks, and where the system has mmap, a page on each side
// that may not be touched, the one above less than 64 bytes past the
// block's end. A write just outside the block changes a canary; one further
// out faults on the guard page rather than landing in other memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#if __has_include(<sys/mman.h>) && __has_include(<unistd.h>)
#include <sys/mman.h>
#include <unistd.h>
#define NIBDEC_TEST_GUARD_PAGES 1
#else
#define NIBDEC_TEST_GUARD_PAGES 0
#endif

namespace library_support {

class guarded_memory {
public:
    // The boundary the block's address is measured from: the workspace's
    // buffers are aligned to 64 bytes.
    static constexpr std::size_t BOUNDARY = 64;
    // Canary bytes below the block at least.
    static constexpr std::size_t LEAD = 256;

    // `size` bytes (at least 1) at an address that is `misalignment` (below
    // BOUNDARY) past a multiple of BOUNDARY, filled with `fill`.
    guarded_memory(std::size_t size, std::size_t misalignment, std::uint8_t fill) : size_(size)
    {
#if NIBDEC_TEST_GUARD_PAGES
        // The block ends less than BOUNDARY bytes below the guard page.
        const std::size_t tail = (BOUNDARY - (size + misalignment) % BOUNDARY) % BOUNDARY;
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        region_size_ = (LEAD + size + tail + page_ - 1) / page_ * page_;
        void* const mapped =
            mmap(nullptr, region_size_ + 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) {
            throw std::runtime_error("mmap failed");
        }
        mapping_ = static_cast<std::uint8_t*>(mapped);
        region_ = mapping_ + page_;
        if (mprotect(mapping_, page_, PROT_NONE) != 0 || mprotect(region_ + region_size_, page_, PROT_NONE) != 0) {
            munmap(mapping_, region_size_ + 2 * page_);
            throw std::runtime_error("mprotect failed");
        }
        block_ = region_ + region_size_ - tail - size;
#else
        // Canaries alone, LEAD bytes of them on each side.
        region_size_ = LEAD + misalignment + size + LEAD;
        mapping_ = static_cast<std::uint8_t*>(std::malloc(region_size_ + BOUNDARY));
        if (mapping_ == nullptr) {
            throw std::runtime_error("malloc failed");
        }
        const auto address = reinterpret_cast<std::uintptr_t>(mapping_);
        region_ = mapping_ + (BOUNDARY - address % BOUNDARY) % BOUNDARY;
        block_ = region_ + LEAD + misalignment;
#endif
        for (std::size_t i = 0; i < region_size_; ++i) {
            region_[i] = canary(i);
        }
        std::memset(block_, fill, size);
    }

    guarded_memory(const guarded_memory&) = delete;
    guarded_memory& operator=(const guarded_memory&) = delete;

    ~guarded_memory()
    {
#if NIBDEC_TEST_GUARD_PAGES
        munmap(mapping_, region_size_ + 2 * page_);
#else
        std::free(mapping_);
#endif
    }

    std::uint8_t* data() { return block_; }
    std::size_t size() const { return size_; }

    // How many canary bytes changed: 0 where nothing outside the block did.
    std::size_t changed_canaries() const
    {
        const auto block_start = static_cast<std::size_t>(block_ - region_);
        std::size_t changed = 0;
        for (std::size_t i = 0; i < region_size_; ++i) {
            if (i < block_start || i >= block_start + size_) {
                changed += region_[i] != canary(i) ? 1U : 0U;
            }
        }
        return changed;
    }

private:
    // A pattern that no run of one byte value matches, nor a stretch of the
    // block copied elsewhere.
    static std::uint8_t canary(std::size_t i) { return static_cast<std::uint8_t>(0x5A ^ (i * 131 + i / 251)); }

    std::size_t size_;
    std::size_t page_ = 0;
    std::size_t region_size_ = 0;
    std::uint8_t* mapping_ = nullptr;
    std::uint8_t* region_ = nullptr;
    std::uint8_t* block_ = nullptr;
};

}  // namespace library_support
