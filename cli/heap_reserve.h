// Keeping, for the whole run, the heap that one large computation is about
// to allocate and free in turn.
#pragma once

#include <cstddef>

namespace cli {

// Readies the heap for allocations that together hold at most about
// `size` bytes at a time: every allocation comes from the heap, memory
// freed stays in it for the next allocation instead of going back to the
// system, so that no page faults in twice, and where the system offers
// transparent huge pages, the first blocks of 2 MiB that the allocations
// will fill are backed by them, one fault a block instead of one a 4 KiB
// page. Only a hint: where the system's allocator or kernel has no such
// calls it does nothing, and no contents ever change. Call it once, before
// the computation allocates.
void reserve_heap(std::size_t size);

}  // namespace cli
