#include "cli/heap_reserve.h"

namespace cli {

// Windows's heap keeps its own pages and has no huge pages without a
// privilege: the allocations go their usual way.
void reserve_heap(std::size_t) {}

}  // namespace cli
