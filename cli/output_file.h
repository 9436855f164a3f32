// The last step of both programs: one block write of the result, then the
// input closed, then the output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace cli {

// Writes `size` bytes to `out_file` and closes both files. A failed write
// or close, which is where a full disk shows, prints "Can't write out" and
// ends the program with status 1.
void write_and_close(std::FILE* in_file, std::FILE* out_file, const std::uint8_t* data, std::size_t size);

}  // namespace cli
