#include <sys/stat.h>

#include "cli/same_file.h"

namespace cli {

bool is_same_file(std::FILE* in_file, const char* out_path)
{
    struct stat in_stat {};
    struct stat out_stat {};
    if (fstat(fileno(in_file), &in_stat) != 0 || stat(out_path, &out_stat) != 0) {
        return false;
    }
    return in_stat.st_dev == out_stat.st_dev && in_stat.st_ino == out_stat.st_ino;
}

}  // namespace cli
