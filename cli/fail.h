// How the programs report: a message on standard output (on standard
// error where standard output is the program's IN or OUT, see
// cli/program.h), and on failure exit status 1.
#pragma once

namespace cli {

[[noreturn]] void fail(const char* message);

// `message`, then the program's usage text.
[[noreturn]] void fail_with_usage(const char* message);

// A warning on standard error; the run goes on.
void warn(const char* message);

}  // namespace cli
