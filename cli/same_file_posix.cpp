#include <sys/stat.h>

#include "cli/same_file.h"

namespace cli {
namespace {

bool same_identity(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool is_same_file(std::FILE* in_file, const char* out_path)
{
    struct stat in_stat {};
    struct stat out_stat {};
    return fstat(fileno(in_file), &in_stat) == 0 && stat(out_path, &out_stat) == 0 && same_identity(in_stat, out_stat);
}

bool names_open_file_itself(const char* path, int descriptor)
{
    struct stat open_stat {};
    struct stat path_stat {};
    return fstat(descriptor, &open_stat) == 0 && lstat(path, &path_stat) == 0 && same_identity(open_stat, path_stat);
}

}  // namespace cli
