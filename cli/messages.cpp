/*
 * Picks the message stream by comparing standard output with the stored paths.
 */
#include "cli/messages.h"

#include "cli/same_file.h"

namespace cli {
namespace {

// Only the pointers are kept: the strings must outlive the first message_stream call.
const char* data_paths[2];

}  // namespace

void keep_messages_out_of(const char* in_path, const char* out_path)
{
    data_paths[0] = in_path;
    data_paths[1] = out_path;
}

std::FILE* message_stream()
{
    // Initialized once, so paths named later change nothing.
    static std::FILE* const stream = [] {
        for (const char* path : data_paths) {
            if (path != nullptr && is_same_file(stdout, path)) {
                return stderr;
            }
        }
        return stdout;
    }();
    return stream;
}

}  // namespace cli
