/*
 * Turns a buffer's range into a page-aligned madvise request, and takes a file's size from fstat.
 */
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "cli/prefault.h"

namespace cli {

void prefault(void* start, std::size_t size)
{
#if defined(MADV_POPULATE_WRITE)
    if (size == 0) {
        return;
    }
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    // madvise accepts only a page-aligned start: with 4096-byte pages, 0x1234 rounds down to
    // 0x1000, and a size of 0x10 then gives a length of 0x244.
    const auto first = reinterpret_cast<std::uintptr_t>(start) & ~(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(start) + size;
    // Kernels before Linux 5.14 refuse the request: the pages then fault in as usual.
    madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
    static_cast<void>(start);
    static_cast<void>(size);
#endif
}

std::size_t known_size(std::FILE* file)
{
    struct stat file_stat {};
    // A failed fstat gives 0 too.
    if (fstat(fileno(file), &file_stat) != 0 || !S_ISREG(file_stat.st_mode)) {
        return 0;
    }
    return static_cast<std::size_t>(file_stat.st_size);
}

}  // namespace cli
