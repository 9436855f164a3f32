// The listing of a stream, as nibdump prints it and nibasm reads it back
// (docs/listing.md): a line for each token, the findings at the tokens
// where they arise, the data after the stream, and a summary.
#pragma once

#include <cstdint>
#include <string>

#include "listing/stream_walk.h"
#include "listing/verdict.h"

namespace listing {

struct listing_options {
    bool codes = false;         // every token's code nibbles, not only those a long code needs
    bool summary_only = false;  // only the findings and the summary
    std::int64_t offset = 0;    // where the stream starts in IN, for the header
};

// Appends the listing of `walk` to `out`. Its data lines show every byte
// of IN after the stream: but for a summary only, the walk must hold all
// of IN.
void write_listing(const stream_walk& walk, verdict v, const listing_options& options, std::string& out);

}  // namespace listing
