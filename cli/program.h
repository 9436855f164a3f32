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

// What a program that takes IN and OUT was given: their paths, where `-`
// names standard input and standard output (cli/standard_file.h), and
// whether --strict came before them.
struct file_arguments {
    const char* in_path;
    const char* out_path;
    bool strict;
};

// For a program that takes exactly IN and OUT, after --strict where it
// takes that option: returns when `argv` holds those. A sole --help or -h
// prints the usage text on standard output, and a sole --version or -V the
// program's name and version, and the program ends with status 0; any
// other argument list prints the usage text and ends the program with
// EXIT_TROUBLE (cli/fail.h).
file_arguments take_arguments(const program& self, int argc, char* argv[], bool takes_strict = false);

// The start of every program that writes OUT: a write past the file size
// limit fails, as on a full disk, and is reported, instead of ending the
// process half way (SIGXFSZ is ignored); the signals that end the process
// remove the new file (cli/output_file.h); then take_arguments.
file_arguments start(const program& self, int argc, char* argv[], bool takes_strict = false);

// Names the program for the usage text of print_usage and fail_with_usage
// (take_arguments does it). Then answers a sole --help, -h, --version or
// -V, as take_arguments does, and returns for every other argument list.
void answer_help_and_version(const program& self, int argc, char* argv[]);

// Prints the usage text where messages go (cli/messages.h) and ends the
// program with EXIT_TROUBLE.
[[noreturn]] void print_usage();

// The program's name, as the usage text gives it without ".exe".
const char* program_name();

// Writes the usage text to `stream`.
void write_usage(std::FILE* stream);

}  // namespace cli
