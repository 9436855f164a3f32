#include "bench/allocation_count.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

std::size_t held = 0;      // the bytes of every block allocated and not freed
std::size_t most = 0;      // the most of `held` since restart_count
std::size_t at_start = 0;  // `held` at restart_count
std::size_t count = 0;

}  // namespace

// Each block carries its size before it, so that the count follows the
// frees, also of blocks allocated before the count restarted.
void* operator new(std::size_t size)
{
    auto* block = static_cast<std::size_t*>(std::malloc(size + sizeof(std::max_align_t)));
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    *block = size;
    held += size;
    most = std::max(most, held);
    ++count;
    return reinterpret_cast<std::max_align_t*>(block) + 1;
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept
{
    if (p != nullptr) {
        auto* block = reinterpret_cast<std::size_t*>(static_cast<std::max_align_t*>(p) - 1);
        held -= *block;
        std::free(block);
    }
}
void operator delete(void* p, std::size_t) noexcept
{
    operator delete(p);
}

namespace bench {

void restart_count()
{
    at_start = held;
    most = held;
    count = 0;
}

std::size_t peak_bytes()
{
    return most - at_start;
}

std::size_t allocations()
{
    return count;
}

}  // namespace bench
