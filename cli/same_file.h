// Whether a path names a file already open.
#pragma once

#include <cstdio>

namespace cli {

// True when `path` names the same file as the open `file`, by the file's
// identity rather than by the spelling of the path: links, `./x` against
// `x` and other aliases all count, and so do devices and pipes
// (`/dev/stdout` is standard output). A path that names no file yet is
// never the same file. `-` is standard output, as an OUT of that name.
bool is_same_file(std::FILE* file, const char* path);

// True when the two open files are one, by identity.
bool is_same_open_file(std::FILE* a, std::FILE* b);

// True when `path` names the file open as `descriptor` itself, not through
// a symbolic link (such as /dev/stdout), so that removing `path` removes
// that file and nothing else.
bool names_open_file_itself(const char* path, int descriptor);

}  // namespace cli
