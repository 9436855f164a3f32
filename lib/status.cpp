// The texts of the statuses, and the library's version, from the header it
// was built with.
#include "codec/decode_status.h"
#include "lib/api.h"

#define NIBDEC_TEXT(number) #number
#define NIBDEC_DIGITS(number) NIBDEC_TEXT(number)

// A refusal of nib_decode reads as nibdec's message for the same refusal.
const char* nib_status_string(nib_status status)
{
    switch (status) {
    case NIB_OK:
        return "OK";
    case NIB_BAD_DISTANCE:
        return codec::status_text(codec::decode_status::distance_out_of_range);
    case NIB_OUTPUT_OVERFLOW:
        return codec::status_text(codec::decode_status::output_overflow);
    case NIB_NO_END_MARKER:
        return codec::status_text(codec::decode_status::no_end_marker);
    case NIB_DST_TOO_SMALL:
        return "Destination too small: dst_cap is less than the result";
    case NIB_SRC_TOO_LARGE:
        return "Input too large: at most 65536 bytes can be encoded";
    case NIB_OUT_OF_MEMORY:
        return "Out of memory";
    case NIB_INVALID_ARGUMENT:
        return "Invalid argument: a null pointer where one is needed";
    case NIB_MARGIN_TOO_SMALL:
        return "Margin too small: decoding in place would overwrite stream bytes not yet read";
    }
    return "Unknown status";
}

unsigned nib_version_number(void)
{
    return NIBDEC_VERSION_NUMBER;
}

const char* nib_version_string(void)
{
    return NIBDEC_DIGITS(NIBDEC_VERSION_MAJOR) "." NIBDEC_DIGITS(NIBDEC_VERSION_MINOR) "." NIBDEC_DIGITS(
        NIBDEC_VERSION_PATCH);
}
