#include "codec/decode_status.h"

#include "codec/nibble_buffer.h"
#include "codec/read_limit.h"

namespace codec {

// The limits that the texts name.
static_assert(NIBBLE_CAPACITY / 2 == 65536, "\"decoded data exceeds 65536 bytes\"");
static_assert(READ_LIMIT == 131069, "\"no end marker in the first 131069 bytes\"");

// Every status has its case, so a new one cannot go without its text
// (-Wswitch).
const char* status_text(decode_status status)
{
    switch (status) {
    case decode_status::ok:
        return "OK";
    case decode_status::distance_out_of_range:
        return "Corrupt stream: back-reference reaches before the start of the output";
    case decode_status::output_overflow:
        return "Corrupt stream: decoded data exceeds 65536 bytes";
    case decode_status::no_end_marker:
        return "Stream too long: no end marker in the first 131069 bytes";
    }
    return "Unknown status";
}

}  // namespace codec
