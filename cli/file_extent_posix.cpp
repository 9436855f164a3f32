/*
 * Works from the open stream's descriptor to tell how many bytes lie ahead, whether it is a
 * character device, and to move on.
 */
#include <sys/stat.h>
#include <sys/types.h>

#include "cli/file_extent.h"

namespace cli {

std::int64_t bytes_past_position(std::FILE* file)
{
    struct stat file_stat {};
    if (fstat(fileno(file), &file_stat) != 0 || !S_ISREG(file_stat.st_mode)) {
        return -1;
    }
    // ftello counts what stdio has read ahead as not yet read.
    const off_t position = ftello(file);
    if (position < 0 || file_stat.st_size < position) {
        return -1;
    }
    return static_cast<std::int64_t>(file_stat.st_size - position);
}

bool may_never_end(std::FILE* file)
{
    struct stat file_stat {};
    return fstat(fileno(file), &file_stat) == 0 && S_ISCHR(file_stat.st_mode);
}

bool seek_forward(std::FILE* file, std::int64_t n)
{
    const auto offset = static_cast<off_t>(n);
    // Where off_t is narrower than 64 bits, a count that does not fit comes back changed and fails
    // here, before any seek.
    return offset == n && fseeko(file, offset, SEEK_CUR) == 0;
}

}  // namespace cli
