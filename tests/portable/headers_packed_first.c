/* The portable header before libnibdec's: its statuses are the ones in force. */
#include "nibdec_packed.h"
#include "nibdec.h"

int packed_status_values(int *values, int count);

int packed_status_values(int *values, int count)
{
    const int statuses[] = {NIB_OK, NIB_BAD_DISTANCE, NIB_OUTPUT_OVERFLOW, NIB_NO_END_MARKER, NIB_DST_TOO_SMALL,
                            NIB_SRC_TOO_LARGE, NIB_OUT_OF_MEMORY, NIB_INVALID_ARGUMENT, NIB_MARGIN_TOO_SMALL};
    int i;

    for (i = 0; i < count && i < (int)(sizeof statuses / sizeof statuses[0]); ++i) {
        values[i] = statuses[i];
    }
    return i;
}
