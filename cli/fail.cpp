#include "cli/fail.h"

#include <cstdio>
#include <cstdlib>

namespace cli {

void fail(const char* message)
{
    std::fputs(message, stdout);
    std::exit(EXIT_FAILURE);
}

void fail_with_usage(const char* message, const char* usage)
{
    std::fputs(message, stdout);
    fail(usage);
}

}  // namespace cli
