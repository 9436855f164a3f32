/*
 * Counts what is left of a file, consuming it only when its size tells nothing.
 */
#include "cli/file_extent.h"

namespace cli {

std::int64_t count_rest(std::FILE* file)
{
    // This comes first because the read loop below would never finish on /dev/zero.
    if (may_never_end(file)) {
        return 0;
    }
    const std::int64_t known = bytes_past_position(file);
    if (known >= 0) {
        return known;
    }
    std::int64_t rest = 0;
    char block[1 << 16];
    std::size_t n = 0;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0) {
        rest += static_cast<std::int64_t>(n);
    }
    return rest;
}

}  // namespace cli
