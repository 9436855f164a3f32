/* The decoders in assembly on their machine: each case of the header that
 * make_asm_data.py wrote (asm_cases.h, or asm_far.h where ASM_FAR_DATA is
 * defined) decoded from ROM, then, where it decodes, in place in a buffer
 * of its size plus
 * its margin with the stream at the buffer's end, and in place with a byte
 * less, which must be refused (8). The status, the end pointers and every
 * byte are compared with the portable decoder's (of a far case, whose
 * output is larger than the machine holds twice, its CRC-16 and its first
 * and last 64 bytes), and the bytes past the output or the buffer must be
 * as they were. Prints a line for each case and "PASS" or "FAIL" last
 * through the platform's asm_print.
 *
 * With ASM_BENCH defined to a case's index it decodes that case once from
 * ROM and checks nothing, and with -1 it does nothing: the difference of
 * their cycle counts is the decoding's. */
struct asm_case {
    const char *name;
    const unsigned char *stream;
    unsigned stream_len;
    const unsigned char *data;
    unsigned data_len;
    unsigned crc;
    int status;
    unsigned used; /* 0: not compared, for a stream cut short */
    int margin;    /* -1: not decoded in place */
};

#ifdef ASM_FAR_DATA
#include "asm_far.h"
#else
#include "asm_cases.h"
#endif

/* The platform's: the decoder called on asm_src and asm_dst, which it
 * leaves at the ends of the stream and of the output; its status. */
extern const unsigned char *asm_src;
extern unsigned char *asm_dst;
unsigned char asm_decode(void);
void asm_print(const char *text);
void asm_finish(int status);

#define FILL 0xA5
#define GUARD 16
#define EDGE 64
#define MARGIN_TOO_SMALL 8

const unsigned char *asm_src;
unsigned char *asm_dst;
static unsigned char buffer[ASM_BUFFER + GUARD];

#ifndef ASM_BENCH
static void fill(void)
{
    unsigned i;

    for (i = 0; i < sizeof buffer; ++i) {
        buffer[i] = FILL;
    }
}

static void copy(unsigned char *to, const unsigned char *from, unsigned n)
{
    while (n-- != 0) {
        *to++ = *from++;
    }
}

static void print_number(unsigned n)
{
    char digits[8];
    char *p = digits + sizeof digits - 1;

    *p = '\0';
    do {
        *--p = (char)('0' + n % 10);
        n /= 10;
    } while (n != 0);
    asm_print(p);
}

static int fails(const char *what, unsigned n)
{
    asm_print(what);
    print_number(n);
    return 0;
}

#if ASM_FAR
static unsigned crc16(const unsigned char *p, unsigned n)
{
    unsigned crc = 0xFFFF;
    unsigned char bit;

    while (n-- != 0) {
        crc ^= (unsigned)*p++ << 8;
        for (bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
        }
    }
    return crc;
}
#endif

/* The bytes of the output, against the portable decoder's. */
static int same(const struct asm_case *c)
{
    unsigned i;

#if ASM_FAR
    if (crc16(buffer, c->data_len) != c->crc) {
        return fails(" CRC ", crc16(buffer, c->data_len));
    }
    for (i = 0; i < 2 * EDGE; ++i) {
        if (buffer[i < EDGE ? i : c->data_len - 2 * EDGE + i] != c->data[i]) {
            return fails(" edge byte ", i);
        }
    }
#else
    for (i = 0; i < c->data_len; ++i) {
        if (buffer[i] != c->data[i]) {
            return fails(" byte ", i);
        }
    }
#endif
    return 1;
}

/* Decodes c's stream at src into the buffer, and checks the status, the
 * end pointers, the bytes, and that the buffer is as it was from `kept`. */
static int decodes(const struct asm_case *c, const unsigned char *src, int wanted, unsigned kept)
{
    unsigned char status;
    unsigned i;

    asm_src = src;
    asm_dst = buffer;
    status = asm_decode();
    if (status != wanted) {
        return fails(" status ", status);
    }
    if (status == 0) {
        if (asm_dst != buffer + c->data_len) {
            return fails(" output end ", (unsigned)(asm_dst - buffer));
        }
        if (c->used != 0 && asm_src != src + c->used) {
            return fails(" stream end ", (unsigned)(asm_src - src));
        }
        if (!same(c)) {
            return 0;
        }
    }
    for (i = kept; i < sizeof buffer; ++i) {
        if (buffer[i] != FILL) {
            return fails(" written past the output at ", i);
        }
    }
    return 1;
}

/* The three decodings of one case. */
static int holds(const struct asm_case *c)
{
    unsigned size = c->data_len + (unsigned)c->margin;

    fill();
    if (!decodes(c, c->stream, c->status, c->status == 0 ? c->data_len : sizeof buffer)) {
        asm_print(" from ROM");
        return 0;
    }
    if (c->margin < 0) {
        return 1;
    }
    fill();
    copy(buffer + size - c->stream_len, c->stream, c->stream_len);
    if (!decodes(c, buffer + size - c->stream_len, 0, size)) {
        asm_print(" in place");
        return 0;
    }
    if (size - 1 >= c->stream_len) {
        fill();
        copy(buffer + size - 1 - c->stream_len, c->stream, c->stream_len);
        if (!decodes(c, buffer + size - 1 - c->stream_len, MARGIN_TOO_SMALL, size - 1)) {
            asm_print(" in place with a byte less");
            return 0;
        }
    }
    return 1;
}
#endif

int main(void)
{
#ifdef ASM_BENCH
    if (ASM_BENCH >= 0) {
        asm_src = asm_cases[ASM_BENCH].stream;
        asm_dst = buffer;
        asm_decode();
    }
    asm_finish(0);
#else
    unsigned i;
    int passed = 1;

    for (i = 0; i < ASM_CASES; ++i) {
        asm_print(asm_cases[i].name);
        if (holds(&asm_cases[i])) {
            asm_print(": ok\n");
        } else {
            asm_print(": FAIL\n");
            passed = 0;
        }
    }
    asm_print(passed ? "PASS\n" : "FAIL\n");
    asm_finish(passed ? 0 : 1);
#endif
    return 0;
}
