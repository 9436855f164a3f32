// The program's allocations counted, by a replacement of operator new and
// delete (allocation_count.cpp, linked into the program that counts): for
// the peak memory of the library's benchmark and of the encoder's memory
// test.
#pragma once

#include <cstddef>

namespace bench {

// From now on, the peak counts from the bytes held now, and the
// allocations from 0.
void restart_count();

// The most bytes that the program's allocations held at once since
// restart_count, beyond what they held then.
std::size_t peak_bytes();

// The allocations since restart_count.
std::size_t allocations();

}  // namespace bench
