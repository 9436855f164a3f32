// How the programs report: a message on standard output (on standard
// error where standard output is the program's IN or OUT, see
// cli/messages.h), then on standard error a line that names the file and
// why, "PROGRAM: PATH: REASON", and the exit status.
#pragma once

namespace cli {

// The exit statuses of every program, as the users of gzip and zstd read
// them: 0 clean, and a distinct value for each kind of failure.
enum exit_status : int {
    EXIT_CLEAN = 0,
    EXIT_REFUSED = 1,  // the input is refused: a corrupt stream, a bad listing, a file too large
    EXIT_WARNED = 2,   // nibdump --check: a stream that decodes, with a warning
    EXIT_TROUBLE = 3,  // a usage error, a file that could not be opened, read or written, no memory
};

// Where a run failed and why: the file, and the reason, the system's own
// for a call that failed.
struct cause {
    const char* path;
    const char* reason;
};

// The file `path`, and the reason the system gave for the call that
// failed last (errno; on Windows, the last error where it has one). To be
// called before any other call can change it.
cause system_cause(const char* path);

// `message`, the line of `why`, and the end with `status`.
[[noreturn]] void fail(const char* message, cause why, int status = EXIT_TROUBLE);

[[noreturn]] inline void refuse(const char* message, cause why)
{
    fail(message, why, EXIT_REFUSED);
}

// `message`, then the program's usage text, then the line of `why`.
[[noreturn]] void fail_with_usage(const char* message, cause why);

// A warning on standard error; the run goes on.
void warn(const char* message);

// The line "PROGRAM: PATH: REASON" on standard error.
void say_cause(cause why);

}  // namespace cli
