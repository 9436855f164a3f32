/*
 * Tells whether two files are one by comparing their stat data; a failed stat gives false, as for
 * a path that names nothing yet.
 */
#include <sys/stat.h>

#include "cli/file_identity.h"
#include "cli/same_file.h"
#include "cli/standard_file.h"

namespace cli {

bool is_same_open_file(std::FILE* a, std::FILE* b)
{
    struct stat a_stat {};
    struct stat b_stat {};
    return fstat(fileno(a), &a_stat) == 0 && fstat(fileno(b), &b_stat) == 0 && same_identity(a_stat, b_stat);
}

bool is_same_file(std::FILE* file, const char* path)
{
    if (is_standard(path)) {
        return is_same_open_file(file, stdout);
    }
    struct stat file_stat {};
    struct stat path_stat {};
    // stat follows symbolic links, so a link to the open file matches it.
    return fstat(fileno(file), &file_stat) == 0 && stat(path, &path_stat) == 0 && same_identity(file_stat, path_stat);
}

}  // namespace cli
