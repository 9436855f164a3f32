/*
 * Measures what is left of a file, spots character devices and seeks, with 64-bit calls throughout
 * because long has 32 bits on Windows.
 */
#include <sys/stat.h>

#include "cli/file_extent.h"

namespace cli {

std::int64_t bytes_past_position(std::FILE* file)
{
    struct _stat64 file_stat {};
    if (_fstat64(_fileno(file), &file_stat) != 0 || (file_stat.st_mode & _S_IFMT) != _S_IFREG) {
        return -1;
    }
    const std::int64_t position = _ftelli64(file);
    // With a size of 100, position 40 gives 60 and position 120 gives -1.
    if (position < 0 || file_stat.st_size < position) {
        return -1;
    }
    return static_cast<std::int64_t>(file_stat.st_size) - position;
}

bool may_never_end(std::FILE* file)
{
    struct _stat64 file_stat {};
    return _fstat64(_fileno(file), &file_stat) == 0 && (file_stat.st_mode & _S_IFMT) == _S_IFCHR;
}

bool seek_forward(std::FILE* file, std::int64_t n)
{
    return _fseeki64(file, n, SEEK_CUR) == 0;
}

}  // namespace cli
