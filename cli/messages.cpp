/*
 * Chooses one stream for messages: the paths are stored first, the first request compares them
 * with stdout, and paths stored after that change nothing.
 */
#include "cli/messages.h"

#include "cli/same_file.h"
#include "cli/standard_file.h"

namespace cli {
namespace {

// Pointers, not copies: the strings must live until the first message_stream call.
const char* data_paths[2];

}  // namespace

void keep_messages_out_of(const char* in_path, const char* out_path)
{
    data_paths[0] = in_path;
    data_paths[1] = out_path;
}

std::FILE* message_stream()
{
    static std::FILE* const stream = [] {
        // IN `-` is standard input; OUT `-` standard output itself.
        const char* const in_path = data_paths[0];
        const char* const out_path = data_paths[1];
        // Standard input has no path to look up, so the two open streams are compared.
        const bool in_is_stdout = in_path != nullptr && (is_standard(in_path) ? is_same_open_file(stdout, stdin)
                                                                              : is_same_file(stdout, in_path));
        const bool out_is_stdout = out_path != nullptr && is_same_file(stdout, out_path);
        return in_is_stdout || out_is_stdout ? stderr : stdout;
    }();
    return stream;
}

}  // namespace cli
