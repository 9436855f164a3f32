// The window loop (codec/x86/window_loop.cpp), for the decoder's choice of
// loop. Internal to the decoder.
#pragma once

#include <cstdint>

#include "codec/decoder.h"
#include "codec/nibble_buffer.h"
#include "codec/x86_features.h"

#if NIBDEC_X86_DISPATCH
namespace codec {

// Decodes the tokens from p on that lie far from both buffer ends, with the
// window loop and then the BMI2 quick loop, and moves p past them. Returns
// where the careful loop takes over, or at a refusal. Only where
// window_loop_is_fast().
decode_status window_tokens(nibble_buffers& b, std::int32_t& p);

}  // namespace codec
#endif
