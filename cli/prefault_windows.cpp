#include "cli/prefault.h"

namespace cli {

// Windows maps in the pages of the buffers as they are first written.
void prefault(void*, std::size_t) {}

std::size_t known_size(std::FILE*)
{
    return 0;
}

}  // namespace cli
