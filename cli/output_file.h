// The output file of both programs. It is opened before the run knows
// whether it will succeed, and a run that fails leaves it as it found it:
// an existing file keeps its contents until the result is in hand and is
// emptied only just before the one block write, and a file that the run
// created is removed again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace cli {

struct output_file {
    const char* path;
    int descriptor;
    bool created;    // the run created the file: it did not exist before
    bool regular;    // a regular file, not a device or a pipe: emptied before the write
    bool removable;  // a regular file that the path names itself, not through a link
};

// Opens `path` for writing, and creates it if it is missing, without
// emptying it. False when it can be neither opened nor created. Where the
// system has a file size limit, a write past it then fails like a full
// disk (SIGXFSZ is ignored) rather than ending the process at once.
bool open_output(const char* path, output_file& out);

// For a run that fails before its write: closes OUT, and removes it if the
// run created it and it is removable. An OUT that existed keeps its
// contents.
void abandon_output(output_file& out);

// Empties a regular OUT, writes `size` bytes to it in one block write and
// closes `in_file`, then OUT. A failed write or close, which is where a
// full disk shows, removes a removable OUT, so that no partial file is left
// to be taken for a whole one, prints "Can't write out" and ends the
// program with status 1. An OUT that is not a regular file (a device, a
// pipe) is only written: never emptied nor removed.
void write_and_close(std::FILE* in_file, output_file& out, const std::uint8_t* data, std::size_t size);

}  // namespace cli
