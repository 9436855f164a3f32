// nibenc's check of its own stream, before it writes it.
#pragma once

#include <cstdint>
#include <span>

namespace cli {

// Whether nibdec decodes `stream` back to `input`, asked of nibdec's own
// decoder: the stream fits in one read, decodes without a refusal to the
// bytes of `input`, and ends at its own end marker, so that data stored
// after it changes nothing. Decodes in buffers of its own, taken from the
// heap for the call.
bool decodes_back_to(std::span<const std::uint8_t> stream, std::span<const std::uint8_t> input);

}  // namespace cli
