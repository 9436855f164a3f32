// Mapping in, ahead of use, the pages of a buffer that the run is about to
// write.
#pragma once

#include <cstddef>
#include <cstdio>

namespace cli {

// Asks the system to map in every page of [start, start + size) for
// writing, in one request, which costs less than a page fault on each page
// as the run first writes to it. Only a hint: where the system has no such
// request the pages fault in as they are written, and the contents never
// change.
void prefault(void* start, std::size_t size);

// The size of the open file `file` where the system knows it before it is
// read, for sizing a prefault: 0 for a pipe or a terminal, and on Windows,
// where prefault does nothing.
std::size_t known_size(std::FILE* file);

}  // namespace cli
