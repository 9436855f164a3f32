/* nibdec.h from C99: every function called, as a C program would, and the
 * results checked. Compiled with -std=c99 -pedantic. */
#include <nibdec.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Counted rather than acted on at once, so that one run reports every failed check; main turns a
   nonzero count into EXIT_FAILURE. */
static int faults = 0;

static void check(int ok, const char* what)
{
    if (!ok) {
        printf("fault: %s\n", what);
        ++faults;
    }
}

int main(void)
{
    /* The low nibble of 0x20 is the zero that ends the stream, so three bytes are used, and 0xFF
       is data after it that must be neither decoded nor counted. */
    static const unsigned char stream[] = {0x4A, 0xBE, 0x20, 0xFF};
    static const unsigned char expected[] = {0xAB, 0xAB, 0xAB};
    const char* text = "nibble by nibble, nibble by nibble";
    unsigned char out[64];
    /* Static storage needs a constant size in C99, so this line compiles only while
       NIB_ENCODE_BOUND is a constant expression. */
    static unsigned char encoded[NIB_ENCODE_BOUND(64)];
    size_t out_len = 0, used = 0, encoded_len = 0;
    void* workspace = malloc(nib_workspace_size());
    nib_status status;

    check(workspace != NULL, "malloc of the workspace");
    status = nib_decode(workspace, stream, sizeof stream, out, sizeof out, &out_len, &used);
    check(status == NIB_OK && out_len == 3 && used == 3 && memcmp(out, expected, 3) == 0, "nib_decode");
    /* out_len still holds 3 from the call above, so a 0 here shows that the refusal itself wrote
       it. */
    status = nib_decode(workspace, stream, sizeof stream, out, 2, &out_len, &used);
    check(status == NIB_DST_TOO_SMALL && out_len == 0, "nib_decode into too small a dst");

    check(nib_encode_bound(strlen(text)) <= sizeof encoded, "nib_encode_bound");
    status = nib_encode(text, strlen(text), encoded, sizeof encoded, &encoded_len);
    check(status == NIB_OK && encoded_len < strlen(text), "nib_encode");
    status = nib_decode(NULL, encoded, encoded_len, out, sizeof out, &out_len, NULL);
    check(status == NIB_OK && out_len == strlen(text) && memcmp(out, text, out_len) == 0, "the round trip");

    check(strcmp(nib_status_string(NIB_BAD_DISTANCE),
                 "Corrupt stream: back-reference reaches before the start of the output") == 0,
          "nib_status_string");
    check(NIBDEC_VERSION_NUMBER / 10000 == NIBDEC_VERSION_MAJOR, "NIBDEC_VERSION_NUMBER");
    /* atoi stops at the first character that is no digit, so of a string such as 1.2.3 it gives 1. */
    check(atoi(nib_version_string()) == NIBDEC_VERSION_MAJOR, "nib_version_string");
    check(nib_version_number() == NIBDEC_VERSION_NUMBER, "nib_version_number");
    status = nib_decode_sized(workspace, nib_workspace_size(), stream, sizeof stream, out, sizeof out, &out_len, &used);
    check(status == NIB_OK && out_len == 3, "nib_decode_sized");
    /* One byte less than the library asks for must be refused, with out_len set back from 3 to 0. */
    status = nib_decode_sized(workspace, nib_workspace_size() - 1, stream, sizeof stream, out, sizeof out, &out_len,
                              &used);
    check(status == NIB_INVALID_ARGUMENT && out_len == 0, "nib_decode_sized with too small a workspace");
    free(workspace);
    return faults == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
