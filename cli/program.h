// What every program of the project shares on its command line: a usage
// text that names the program, --help and --version, and the stream its
// messages go to.
#pragma once

#include <cstdio>

namespace cli {

struct program {
    // The name a user types: "nibdec". Windows adds ".exe" to it in the
    // usage text.
    const char* name;
    // The usage text after the program's name in its first line: for
    // nibdec " in out\n\n  in   the compressed file to decode\n...".
    const char* usage;
};

// For a program that takes exactly IN and OUT: returns when `argv` holds
// those two. A sole --help or -h prints the usage text on standard output,
// and a sole --version or -V the program's name and version, and the
// program ends with status 0; any other argument list prints the usage
// text and ends the program with status 1.
void take_arguments(const program& self, int argc, char* argv[]);

// Names the program for the usage text of print_usage and fail_with_usage
// (take_arguments does it). Then answers a sole --help, -h, --version or
// -V, as take_arguments does, and returns for every other argument list.
void answer_help_and_version(const program& self, int argc, char* argv[]);

// Prints the usage text where messages go (cli/messages.h) and ends the
// program with status 1.
[[noreturn]] void print_usage();

// Writes the usage text to `stream`.
void write_usage(std::FILE* stream);

}  // namespace cli
