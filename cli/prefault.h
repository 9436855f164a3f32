// Mapping in, ahead of use, the pages of a buffer that the run is about to
// write.
#pragma once

#include <cstddef>

namespace cli {

// Asks the system to map in every page of [start, start + size) for
// writing, in one request, which costs less than a page fault on each page
// as the run first writes to it. Only a hint: where the system has no such
// request the pages fault in as they are written, and the contents never
// change.
void prefault(void* start, std::size_t size);

}  // namespace cli
