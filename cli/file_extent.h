// What the system knows of how far an open file goes on, without reading
// it: for a run that passes over bytes of IN, counting them or skipping
// them, rather than holding them.
#pragma once

#include <cstdint>
#include <cstdio>

namespace cli {

// The bytes of `file` past its position, from the size of a regular file;
// -1 where the system says nothing of them: for a pipe, a terminal or a
// device, a position it cannot tell, and a size short of the position
// (files under /proc have the size 0 whatever they hold). A file may hold
// more than its size says: a caller reads on past them to see.
std::int64_t bytes_past_position(std::FILE* file);

// True for a terminal or a character device (/dev/zero), which may never
// end: nothing counts what follows in it.
bool may_never_end(std::FILE* file);

// The bytes of `file` past its position, counted without holding them:
// from a regular file's size, by reading a pipe to its end; 0 for what may
// never end.
std::int64_t count_rest(std::FILE* file);

// Moves the position of `file` `n` bytes on by a seek, without reading
// them; false where the seek fails, the position then as it was.
bool seek_forward(std::FILE* file, std::int64_t n);

}  // namespace cli
