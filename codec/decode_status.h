// How a run of the decoder ends, and the sentence for each end: nibdec's
// messages, the library's texts and the listing's findings all say it in
// these words.
#pragma once

namespace codec {

enum class decode_status {
    ok,                     // decoded to an end marker or to the end of the input
    distance_out_of_range,  // a back-reference reaches outside the decoded nibbles
    output_overflow,        // the stream decodes to more than NIBBLE_CAPACITY nibbles
    no_end_marker,          // the input goes on past the read, which holds no end marker (codec/read_limit.h)
};

// "Corrupt stream: back-reference reaches before the start of the output"
// and the like, without a line break; "OK" for ok.
const char* status_text(decode_status status);

}  // namespace codec
