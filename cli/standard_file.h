// The name `-`: standard input where a program reads IN, standard output
// where it writes OUT, as gzip, lz4 and zstd take it. A file of that name
// is still `./-`.
#pragma once

#include <cstdio>

namespace cli {

bool is_standard(const char* path);

// IN opened for binary reading: standard input for `-` (in binary mode on
// Windows), the file otherwise; null where it cannot be opened.
std::FILE* open_in(const char* path);

// How the messages name IN and OUT: "stdin" and "stdout" for `-`, the
// path as given otherwise.
const char* in_name(const char* path);
const char* out_name(const char* path);

}  // namespace cli
