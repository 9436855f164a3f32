/* nibdec.h and nibdec_packed.h in either order in one program: the same
 * statuses by the same names and values, and the library's texts for the
 * portable decoder's statuses. */
#include <stdio.h>
#include <string.h>

#include "nibdec.h"
#include "nibdec_packed.h"

int packed_status_values(int *values, int count);

int main(void)
{
    const int statuses[] = {NIB_OK, NIB_BAD_DISTANCE, NIB_OUTPUT_OVERFLOW, NIB_NO_END_MARKER, NIB_DST_TOO_SMALL,
                            NIB_SRC_TOO_LARGE, NIB_OUT_OF_MEMORY, NIB_INVALID_ARGUMENT, NIB_MARGIN_TOO_SMALL};
    int packed[9];
    const int count = packed_status_values(packed, 9);
    int i;

    if (count != 9) {
        printf("the portable header has %d statuses, wanted 9\n", count);
        return 1;
    }
    for (i = 0; i < count; ++i) {
        if (packed[i] != statuses[i] || statuses[i] != i) {
            printf("status %d: %d with the portable header first, %d with nibdec.h first\n", i, packed[i], statuses[i]);
            return 1;
        }
    }
    if (strstr(nib_status_string(NIB_MARGIN_TOO_SMALL), "Margin too small") == NULL) {
        printf("NIB_MARGIN_TOO_SMALL reads '%s'\n", nib_status_string(NIB_MARGIN_TOO_SMALL));
        return 1;
    }
    return 0;
}
