#include "cli/output_file.h"

#include "cli/exit_with.h"

namespace cli {

void write_and_close(std::FILE* in_file, std::FILE* out_file, const std::uint8_t* data, std::size_t size)
{
    const bool written = std::fwrite(data, 1, size, out_file) == size;
    std::fclose(in_file);
    // Closing flushes what the write buffered: its result counts as much as the write's.
    const bool closed = std::fclose(out_file) == 0;
    if (!written || !closed) {
        fail("Can't write out\n");
    }
}

}  // namespace cli
