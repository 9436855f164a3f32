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

struct file_arguments;

// IN opened for reading, where it is not OUT: "Can't open in" or
// `same_file` (the program's words), then the usage text, where it cannot
// be or is, before any work. OUT is not opened; an empty OUT, which names
// no file, is refused as "Can't create/open out".
std::FILE* open_in_apart_from_out(const file_arguments& args, const char* same_file);


}  // namespace cli
