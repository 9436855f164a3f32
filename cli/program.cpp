/*
 * Checks the command line of a program that takes IN and OUT, and prints its usage text. start
 * sets up the signals and hands over to take_arguments, which has answer_help_and_version deal
 * with the sole options before it counts the arguments itself. That call also stores the program
 * in self_program, which program_name and the usage functions read, so it must come before them.
 */
#include "cli/program.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/fail.h"
#include "cli/messages.h"
#include "cli/output_file.h"

namespace cli {
namespace {

#if defined(_WIN32)
constexpr const char* executable_suffix = ".exe";
#else
constexpr const char* executable_suffix = "";
#endif

const program* self_program;

bool is_any_of(const char* argument, const char* option, const char* short_option)
{
    return std::strcmp(argument, option) == 0 || std::strcmp(argument, short_option) == 0;
}

}  // namespace

void answer_help_and_version(const program& self, int argc, char* argv[])
{
    // Only the pointer is kept, so `self` must outlive every later use of the usage text.
    self_program = &self;
    if (argc != 2) {
        return;
    }
    if (is_any_of(argv[1], "--help", "-h")) {
        write_usage(stdout);
        std::exit(EXIT_SUCCESS);
    }
    if (is_any_of(argv[1], "--version", "-V")) {
        std::fputs(self.name, stdout);
        std::fputs(" " NIBDEC_PROGRAM_VERSION "\n", stdout);
        std::exit(EXIT_SUCCESS);
    }
}

file_arguments take_arguments(const program& self, int argc, char* argv[], bool takes_strict)
{
    answer_help_and_version(self, argc, argv);
    // --strict counts only as the first argument: IN is then argv[2] and argc must be 4, otherwise
    // argv[1] and 3.
    const bool strict = takes_strict && argc > 1 && std::strcmp(argv[1], "--strict") == 0;
    const int first = strict ? 2 : 1;
    if (argc != first + 2) {
        // Does not return, so both paths exist below.
        print_usage();
    }
    keep_messages_out_of(argv[first], argv[first + 1]);
    return {argv[first], argv[first + 1], strict};
}

file_arguments start(const program& self, int argc, char* argv[], bool takes_strict)
{
#if defined(SIGXFSZ)
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    remove_new_output_on_signals();
    return take_arguments(self, argc, argv, takes_strict);
}

void write_usage(std::FILE* stream)
{
    std::fputs("Usage:\n  ", stream);
    std::fputs(self_program->name, stream);
    std::fputs(executable_suffix, stream);
    std::fputs(self_program->usage, stream);
}

void print_usage()
{
    write_usage(message_stream());
    std::exit(EXIT_TROUBLE);
}

const char* program_name()
{
    return self_program->name;
}

}  // namespace cli
