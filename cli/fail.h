// How the programs end on failure: a message on standard output, then
// exit status 1.
#pragma once

namespace cli {

[[noreturn]] void fail(const char* message);

// `message`, then the program's usage text.
[[noreturn]] void fail_with_usage(const char* message, const char* usage);

}  // namespace cli
