/*
 * Maps the path `-` to the standard streams, for opening and for messages, and passes other paths
 * through.
 */
#include "cli/standard_file.h"

#include <cstring>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace cli {

bool is_standard(const char* path)
{
    return std::strcmp(path, "-") == 0;
}

std::FILE* open_in(const char* path)
{
    if (!is_standard(path)) {
        return std::fopen(path, "rb");
    }
#if defined(_WIN32)
    // In text mode the C runtime would turn CR LF into LF and end the input at Ctrl-Z.
    if (_setmode(_fileno(stdin), _O_BINARY) == -1) {
        return nullptr;
    }
#endif
    return stdin;
}

const char* in_name(const char* path)
{
    return is_standard(path) ? "stdin" : path;
}

const char* out_name(const char* path)
{
    return is_standard(path) ? "stdout" : path;
}

}  // namespace cli
