/* nibdec_packed: the nibble stream decoder in one C file, for small
 * machines. Copy nibdec_packed.c and this header into a project; any C89
 * or later compiler builds them, cc65 and sdcc among them.
 *
 * A stream is a sequence of nibbles, two to a byte, high nibble first,
 * with no header, that decodes to at most 65,536 bytes. nib_decode_packed
 * reads its nibbles from src as they are stored and writes the decoded
 * nibbles, packed the same way, into dst, which is also the window that
 * its back-references read. It needs no other memory: no workspace, no
 * allocation, no static data, and no library function. It may run from
 * ROM and be called from any number of threads, or interrupts, at once.
 *
 * It decodes as libnibdec's nib_decode (nibdec.h) and the program nibdec
 * do, and gives the same status, bytes and counts for every stream. */
#ifndef NIBDEC_PACKED_H
#define NIBDEC_PACKED_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The statuses of libnibdec, by the same names and values, so that a
 * program may include nibdec.h as well, before or after this header. */
#ifndef NIB_STATUS_DEFINED
#define NIB_STATUS_DEFINED
typedef enum nib_status {
    NIB_OK = 0,
    NIB_BAD_DISTANCE = 1,     /* a back-reference reaches before the start of the output */
    NIB_OUTPUT_OVERFLOW = 2,  /* the stream decodes to more than 65,536 bytes */
    NIB_NO_END_MARKER = 3,    /* src goes on past 131,069 bytes, and they hold no end marker */
    NIB_DST_TOO_SMALL = 4,    /* dst_cap is less than the result */
    NIB_SRC_TOO_LARGE = 5,    /* nib_encode: more than 65,536 bytes */
    NIB_OUT_OF_MEMORY = 6,
    NIB_INVALID_ARGUMENT = 7, /* a null pointer where one is needed, or a workspace too small */
    NIB_MARGIN_TOO_SMALL = 8 /* nib_decode_packed in place: the output would overwrite stream bytes not yet read */
} nib_status;
#endif

/* Decodes the stream at the start of src[0, src_len) into dst[0, dst_cap),
 * with nib_decode's parameters and results, less its workspace:
 *
 * src may go on past the stream's end marker, and what follows it is
 * never read. Of a longer src at most the first 131,069 bytes are decoded,
 * and one byte more read: a stream that runs past them without an end
 * marker is refused (NIB_NO_END_MARKER), unless its last token ends at the
 * 131,069th byte and the next nibble is an end marker. A stream that ends
 * without an end marker decodes up to its last token; nibbles missing at
 * its end read as 0.
 *
 * On NIB_OK, *dst_len is the number of decoded bytes (an odd last nibble
 * gets a low nibble of 0), and *src_used, where src_used is not NULL, the
 * number of bytes of src that the stream occupies: through the byte that
 * holds its end marker, or all that was read where there is none. On any
 * other status both are 0 and the contents of dst are unspecified. It
 * never reads past src + src_len nor writes past dst + dst_cap. An empty
 * src decodes to 0 bytes; src may then be NULL, as dst may when dst_cap is
 * 0; dst_len may not (NIB_INVALID_ARGUMENT).
 *
 * In place: src may lie inside dst[0, dst_cap), at its end. A stream of
 * len bytes that decodes to size bytes is decoded in a buffer buf of
 * size + margin bytes, the stream in its last len bytes, by
 *
 *     nib_decode_packed(buf + size + margin - len, len, buf, size + margin, &n, NULL);
 *
 * where margin is the stream's margin, which nibenc --margin, nibdump
 * --summary and libnibdec's nib_decode_margin tell. With less, the output
 * would reach stream bytes not yet read: the call then writes no further
 * and, for a stream that it would otherwise decode, returns
 * NIB_MARGIN_TOO_SMALL. src may overlap dst in no other way. */
nib_status nib_decode_packed(const void *src, size_t src_len, void *dst, size_t dst_cap, size_t *dst_len,
                             size_t *src_used);

#ifdef __cplusplus
}
#endif

#endif
