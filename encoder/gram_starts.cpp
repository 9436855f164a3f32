/*
 * Sizes a table of 16^k entries for each gram length k, 256 up to 65536, so a gram's number
 * indexes it directly.
 */
#include "encoder/gram_starts.h"

namespace encoder {

gram_starts make_gram_starts()
{
    gram_starts starts;
    for (unsigned k = SHORTEST_GRAM; k <= LONGEST_GRAM; ++k) {
        starts.newest[k - SHORTEST_GRAM].assign(std::size_t{1} << (4 * k), -1);
    }
    return starts;
}

}  // namespace encoder
