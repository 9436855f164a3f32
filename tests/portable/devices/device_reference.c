/* The portable decoder's results for one stream file, which the device
 * programs' decoders must match: writes the decoded bytes to OUT and prints
 *
 *     status S used U margin M
 *
 * S the status of nib_decode_packed on the file's bytes, U *src_used, and
 * M the least margin with which it decodes the stream in place (-1 where
 * S is not NIB_OK).
 *
 *     device_reference IN OUT */
#include "nibdec_packed.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define MOST 0x30000

int main(int argc, char **argv)
{
    static unsigned char stream[MOST], out[MOST], buf[2 * MOST];
    size_t len, dst_len = 0, used = 0, margin, n;
    nib_status status;
    FILE *f;

    if (argc != 3 || (f = fopen(argv[1], "rb")) == NULL) {
        fputs("usage: device_reference IN OUT\n", stderr);
        return 2;
    }
    len = fread(stream, 1, sizeof stream, f);
    fclose(f);
    status = nib_decode_packed(stream, len, out, sizeof out, &dst_len, &used);
    if ((f = fopen(argv[2], "wb")) == NULL || fwrite(out, 1, dst_len, f) != dst_len || fclose(f) != 0) {
        fputs("device_reference: cannot write OUT\n", stderr);
        return 2;
    }
    if (status != NIB_OK) {
        printf("status %d used 0 margin -1\n", (int)status);
        return 0;
    }
    for (margin = 0;; ++margin) {
        size_t size = dst_len + margin;
        if (size < len) {
            continue;
        }
        memcpy(buf + size - len, stream, len);
        if (nib_decode_packed(buf + size - len, len, buf, size, &n, NULL) == NIB_OK) {
            break;
        }
    }
    printf("status 0 used %lu margin %lu\n", (unsigned long)used, (unsigned long)margin);
    return 0;
}
