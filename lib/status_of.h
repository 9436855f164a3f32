// The library's status for each of the decoder's.
#pragma once

#include "codec/decoder.h"
#include "nibdec.h"

namespace lib {

inline nib_status status_of(codec::decode_status status)
{
    switch (status) {
    case codec::decode_status::ok:
        return NIB_OK;
    case codec::decode_status::distance_out_of_range:
        return NIB_BAD_DISTANCE;
    case codec::decode_status::output_overflow:
        return NIB_OUTPUT_OVERFLOW;
    case codec::decode_status::no_end_marker:
        return NIB_NO_END_MARKER;
    }
    return NIB_BAD_DISTANCE;  // every status has its case above (-Wswitch)
}

}  // namespace lib
