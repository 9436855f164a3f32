// The reference decoder's end of a decoding, as the decoder names it.
#pragma once

#include "codec/decode_status.h"
#include "tests/reference/reference_decoder.h"

namespace testing_support {

constexpr codec::decode_status codec_status(reference::status status)
{
    switch (status) {
    case reference::status::distance_out_of_range:
        return codec::decode_status::distance_out_of_range;
    case reference::status::output_overflow:
        return codec::decode_status::output_overflow;
    case reference::status::ok:
        break;
    }
    return codec::decode_status::ok;
}

}  // namespace testing_support
