#include "cli/stream_messages.h"

#include <cstdio>

#include "codec/nibble_buffer.h"

namespace cli {

std::string refusal_message(codec::decode_status status)
{
    return std::string(codec::status_text(status)) + "\n";
}

// The nibbles that the input lacked were decoded as 0, as the format has
// it; a stream meant to end so is rare, a file cut short is not, and nor
// is a file that is no stream at all, whose early 0 nibble ends it.
std::string warning_message(const codec::input_read& read, std::int32_t stream_end, std::int64_t rest)
{
    switch (codec::ending_of(stream_end, read)) {
    case codec::stream_ending::inside_token:
        return "Warning: in ends inside a token; its missing nibbles were decoded as 0 (is the file cut short?)\n";
    case codec::stream_ending::end_of_input:
        return "Warning: in ends without an end marker (is the file cut short?)\n";
    case codec::stream_ending::end_marker:
        break;
    }
    const std::int64_t after = read.bytes + (read.goes_on ? 1 : 0) - codec::stream_bytes(stream_end, read) + rest;
    if (after <= 0) {
        return "";
    }
    char message[128];
    std::snprintf(message, sizeof message,
                  "Warning: in goes on for %lld bytes after the end of the stream (is it a stream?)\n",
                  static_cast<long long>(after));
    return message;
}

}  // namespace cli
