// Reading a listing back into the stream it describes, as nibasm does
// (docs/listing.md has the format).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace listing {

struct assembly {
    std::vector<std::uint8_t> bytes;  // the stream, then the data after it
    std::int64_t fault_line = 0;      // the line (from 1) of the first fault; 0 when there is none
    std::string fault;                // what is wrong with that line

    bool ok() const { return fault_line == 0; }
};

// The bytes `text` describes, or the first fault in it.
assembly assemble(std::string_view text);

}  // namespace listing
