// One token of a parse: a literal run or a back-reference. The end marker
// that closes every stream is not a token of the parse.
#pragma once

#include <cstdint>

namespace encoder {

struct token {
    std::int32_t start;     // the first input nibble the token produces
    std::int32_t length;    // nibbles it produces: the literal count or the match length
    std::int32_t distance;  // 0 for a literal run, else the match distance
};

}  // namespace encoder
