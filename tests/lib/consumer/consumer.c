/* A program built against the installed library, as a user builds one:
 *     cc consumer.c $(pkg-config --cflags --libs nibdec)
 * consumer IN: decodes the stream in the file IN to standard output, and
 * checks that nib_encode's stream of the result decodes back to it. */
#include <nibdec.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static unsigned char in[131070], out[65536], again[65536], stream[65540];

int main(int argc, char** argv)
{
    FILE* file = argc == 2 ? fopen(argv[1], "rb") : NULL;
    size_t in_len, out_len, used, stream_len, again_len;
    void* workspace = malloc(nib_workspace_size());
    nib_status status;

    if (file == NULL || workspace == NULL) {
        fprintf(stderr, "usage: consumer IN\n");
        return 2;
    }
    in_len = fread(in, 1, sizeof in, file);
    fclose(file);
    status = nib_decode(workspace, in, in_len, out, sizeof out, &out_len, &used);
    if (status != NIB_OK) {
        fprintf(stderr, "%s\n", nib_status_string(status));
        return 1;
    }
    status = nib_encode(out, out_len, stream, sizeof stream, &stream_len);
    if (status == NIB_OK) {
        status = nib_decode(workspace, stream, stream_len, again, sizeof again, &again_len, NULL);
    }
    if (status != NIB_OK || again_len != out_len || memcmp(again, out, out_len) != 0) {
        fprintf(stderr, "the round trip failed: %s\n", nib_status_string(status));
        return 1;
    }
    free(workspace);
    fwrite(out, 1, out_len, stdout);
    fprintf(stderr, "libnibdec %s (header %d): %zu bytes of %zu decoded to %zu\n", nib_version_string(),
            NIBDEC_VERSION_NUMBER, used, in_len, out_len);
    return 0;
}
