/* nibdec_packed.c: decodes a nibble stream, packed bytes to packed bytes.
 *
 * A stream is a sequence of nibbles, two to a byte, high nibble first.
 * Each token starts with a token nibble:
 *
 *   0            end marker: decoding stops
 *   1..7   0ccx  literal run: a literal count, then that many nibbles
 *                copied as they are
 *   8..15  1ccx  back-reference: a match length and a match distance;
 *                copies that many nibbles from that far back in the output
 *
 * Counts, lengths and distances share one code. The nibble that starts a
 * number holds its first group of bits above bit 0: bits 2-1 of the token
 * nibble for a literal count or a match length, bits 3-1 of the nibble
 * after the token (the distance nibble) for a distance. Bit 0 says whether
 * a continuation nibble follows, which adds its bits 3-1 and has its own
 * bit 0 for the next. Each added nibble also adds a base, so that every
 * number has exactly one code:
 *
 *   number           no continuation   one     two
 *   literal count    0-3               4-35    36-291
 *   match length     1-4               5-36    37-292
 *   match distance   1-8               9-72    73-584
 *
 * The decoded nibbles are packed two to a byte, high nibble first; an odd
 * last nibble gets a low nibble of 0. See nibdec_packed.h for the call.
 *
 * Nibbles are counted in unsigned long, which holds the 131,072 nibbles of
 * the largest output where int has 16 bits; numbers are computed in it
 * modulo 2^32, as the format has them wrap around. */
#include "nibdec_packed.h"

#define READ_LIMIT 0x1FFFDUL   /* bytes of src decoded at most */
#define OUTPUT_LIMIT 0x20000UL /* nibbles decoded at most: 65,536 bytes */
#define WORD 0xFFFFFFFFUL      /* numbers wrap around modulo 2^32 */

/* A number read as a signed 32-bit one is above 0: a count that wrapped
 * around to 0 or below copies nothing. */
#define POSITIVE(n) ((((n) - 1) & WORD) < 0x7FFFFFFFUL)

/* gcc -Os would copy put() into the loop, in more code than a call. */
#if defined(__GNUC__)
#define OUT_OF_LINE __attribute__((noinline))
#else
#define OUT_OF_LINE
#endif

/* Nibble i of bytes[0, end): the stream as it is read, or the output as
 * the back-references read it, which is also where it is written. */
struct cursor {
    union {
        const unsigned char *read;
        unsigned char *write;
    } bytes;
    unsigned long i;
    size_t end;
};

struct state {
    struct cursor in;     /* the stream: end is the read's */
    struct cursor window; /* dst: end is where the writing stops */
    unsigned long out;    /* nibbles decoded */
    size_t unused;        /* where *src_used goes when src_used is NULL */
};

/* The nibble at c, and c moved on to the next. The stream has no length:
 * the nibbles past the end of the read read 0, so a missing continuation
 * nibble ends its code, a missing distance nibble means distance 1, and
 * missing literal nibbles decode as 0. */
static unsigned take(struct cursor *c)
{
    unsigned long i = c->i++;
    size_t at = (size_t)(i >> 1);
    unsigned byte = 0;

    if (at < c->end) {
        byte = c->bytes.read[at];
    }
    if (!(i & 1)) {
        byte >>= 4;
    }
    return byte & 15;
}

/* A number of the count code that starts at `nibble`, whose first group is
 * its bits (mask << 1), less the code's base. A continuation nibble makes
 * a code of class k + 1 from one of class k, and the number n less the
 * base goes to 8n + 2^w + its bits, w the first group's width. */
static unsigned long number(struct cursor *in, unsigned nibble, unsigned mask)
{
    unsigned long n = (nibble >> 1) & mask;

    while (nibble & 1) {
        nibble = take(in);
        n = n * 8 + mask + 1 + (nibble >> 1);
    }
    return n & WORD;
}

/* Writes the next decoded nibble, where dst has room for it. In place, src
 * lies in dst, ahead of the output: the output may fill each byte of the
 * stream once the stream's nibbles in it have been read, and where it
 * comes to one that holds a nibble still to be read, the writing stops
 * there. As the output starts one byte at a time, it comes to the next
 * byte to be read before any further one. */
OUT_OF_LINE static void put(struct state *s, unsigned nibble)
{
    unsigned long out = s->out++;
    size_t b = (size_t)(out >> 1);
    unsigned char *byte;

    if (b >= s->window.end) {
        return;
    }
    byte = s->window.bytes.write + b;
    if (out & 1) {
        *byte |= (unsigned char)nibble;
    } else if ((s->in.i >> 1) < s->in.end && byte == s->in.bytes.read + (size_t)(s->in.i >> 1)) {
        s->window.end = b;
    } else {
        *byte = (unsigned char)(nibble << 4);
    }
}

nib_status nib_decode_packed(const void *src, size_t src_len, void *dst, size_t dst_cap, size_t *dst_len,
                             size_t *src_used)
{
    struct state s;
    struct cursor *from;
    unsigned long count, distance;
    unsigned token;

    if (src_used == NULL) {
        src_used = &s.unused;
    }
    *src_used = 0;
    if (dst_len == NULL) {
        return NIB_INVALID_ARGUMENT;
    }
    *dst_len = 0;
    if ((dst == NULL && dst_cap != 0) || (src == NULL && src_len != 0)) {
        return NIB_INVALID_ARGUMENT;
    }
    s.in.bytes.read = (const unsigned char *)src;
    s.in.i = 0;
    /* The limit through a variable, as a 16-bit size_t never exceeds it:
     * some compilers would warn of a comparison that is always false. */
    count = READ_LIMIT;
    s.in.end = src_len > count ? (size_t)count : src_len;
    s.window.bytes.write = (unsigned char *)dst;
    s.window.end = dst_cap;
    s.out = 0;
    while ((token = take(&s.in)) != 0) {
        /* Token nibble 1..7: the literal count's continuation nibbles,
         * then the literal nibbles. Token nibble 8..15: the match length's
         * continuation nibbles, then the distance nibble and the match
         * distance's; the copy may overlap what it produces, a distance
         * shorter than the length repeating the last nibbles. A count or
         * length of 0 or below copies nothing, whatever the distance. */
        count = number(&s.in, token, 3);
        from = &s.in;
        if (token & 8) {
            count++;
            distance = number(&s.in, take(&s.in), 7); /* less 1 */
            s.window.i = s.out - distance - 1;
            from = &s.window;
            if (POSITIVE(count) && distance >= s.out) {
                return NIB_BAD_DISTANCE;
            }
        }
        if (!POSITIVE(count)) {
            continue;
        }
        if (count > OUTPUT_LIMIT - s.out) {
            return NIB_OUTPUT_OVERFLOW;
        }
        while (count-- != 0) {
            put(&s, take(from));
        }
    }
    /* The bytes of src that the stream occupies: through the byte that
     * holds its end marker, or, where the read holds none, all of it. The
     * loop's last take was then past the end, one nibble past, or more
     * where the last token was cut off. A stream that goes on past the
     * read is refused, rather than decoded to a part of it, unless its
     * last token ends at the limit and the nibble after it, the high one
     * of the next byte, is an end marker. */
    count = (s.in.i + 1) / 2;
    if (s.in.i > 2 * (unsigned long)s.in.end) {
        count = s.in.end;
        if (src_len != count) {
            if (s.in.i != 2 * count + 1 || (s.in.bytes.read[count] >> 4) != 0) {
                return NIB_NO_END_MARKER;
            }
            count++;
        }
    }
    if ((s.out + 1) / 2 > dst_cap) {
        return NIB_DST_TOO_SMALL;
    }
    if (s.window.end != dst_cap) {
        return NIB_MARGIN_TOO_SMALL;
    }
    *dst_len = (size_t)((s.out + 1) / 2);
    *src_used = (size_t)count;
    return NIB_OK;
}
