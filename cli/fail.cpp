/*
 * Prints each message exactly as given, so callers supply the newline; failures then end the
 * process.
 */
#include "cli/fail.h"

#include <cstdio>
#include <cstdlib>

#include "cli/messages.h"
#include "cli/program.h"

namespace cli {

void fail(const char* message)
{
    std::fputs(message, message_stream());
    std::exit(EXIT_FAILURE);
}

void fail_with_usage(const char* message)
{
    std::fputs(message, message_stream());
    // Must not return, since this function is [[noreturn]].
    print_usage();
}

void warn(const char* message)
{
    std::fputs(message, stderr);
}

}  // namespace cli
