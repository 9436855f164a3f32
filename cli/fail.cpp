#include "cli/fail.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "cli/messages.h"
#include "cli/program.h"

namespace cli {

cause system_cause(const char* path)
{
#if defined(_WIN32)
    // The last error of the call that failed, where the C runtime's errno
    // says less: CreateFile and its kind set only the former.
    static char text[256];
    const DWORD error = GetLastError();
    if (error != 0 && FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                     sizeof text, nullptr) != 0) {
        // Without its closing full stop and line break.
        std::size_t length = std::strlen(text);
        while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == '.')) {
            text[--length] = '\0';
        }
        return {path, text};
    }
#endif
    return {path, std::strerror(errno)};
}

void say_cause(cause why)
{
    std::fprintf(stderr, "%s: %s: %s\n", program_name(), why.path, why.reason);
}

void fail(const char* message, cause why, int status)
{
    std::fputs(message, message_stream());
    std::fflush(message_stream());
    say_cause(why);
    std::exit(status);
}

void fail_with_usage(const char* message, cause why)
{
    std::fputs(message, message_stream());
    write_usage(message_stream());
    std::fflush(message_stream());
    say_cause(why);
    std::exit(EXIT_TROUBLE);
}

void warn(const char* message)
{
    std::fputs(message, stderr);
}

}  // namespace cli
