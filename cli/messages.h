// Where the programs' messages go: standard output, except where standard
// output is the program's IN or OUT itself (the same file, device or
// pipe, as in `nibdec in /dev/stdout > result`), so that no message is
// written into the data; then standard error.
#pragma once

#include <cstdio>

namespace cli {

// Names the files the program reads and writes; a null path names none.
// cli::take_arguments names IN and OUT.
void keep_messages_out_of(const char* in_path, const char* out_path);

// Standard output, or standard error where standard output is one of the
// files named: asked when the first message is printed, and kept.
std::FILE* message_stream();

}  // namespace cli
