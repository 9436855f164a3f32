/* A decoder on a small machine: each case of the header that
 * make_device_data.py wrote decoded from ROM, then, where it decodes, in
 * place in a buffer of its size plus its margin with the stream at the
 * buffer's end, and in place with a byte less, which must be refused. The
 * status, the ends of the stream and of the output and every byte are
 * compared with the portable decoder's results (of a far case, whose
 * output is larger than the machine holds twice, its CRC-16 and its first
 * and last 64 bytes), and the bytes past the output or the buffer must be
 * as they were. Prints a line for each case and "PASS" or "FAIL" last
 * through the platform's device_print, and ends with status 0 when all
 * held.
 *
 * The decoder is the portable one, on the corpus slices (device_slices.h),
 * or, where DEVICE_ASM is defined, one in assembly through the platform's
 * asm_decode, on every case (device_cases.h, or device_far.h where
 * DEVICE_FAR_DATA is defined too).
 *
 * With DEVICE_BENCH defined to a case's index it decodes that case once
 * from ROM and checks nothing, and with -1 it does nothing: the difference
 * of their cycle counts is the decoding's. DEVICE_TOKENS_DATA takes the
 * benchmarks' streams of one token over and over (device_tokens.h). */
#include "nibdec_packed.h"

struct device_case {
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

#if defined(DEVICE_TOKENS_DATA)
#include "device_tokens.h"
#elif defined(DEVICE_FAR_DATA)
#include "device_far.h"
#elif defined(DEVICE_ASM)
#include "device_cases.h"
#else
#include "device_slices.h"
#endif

/* The platform's: prints text, and ends the run with main's status. */
void device_print(const char *text);
int device_finish(int status);

#define FILL 0xA5
#define GUARD 16
#define EDGE 64

static unsigned char buffer[DEVICE_BUFFER + GUARD];

#ifdef DEVICE_ASM
/* The platform's: the decoder called on asm_src and asm_dst, which it
 * leaves at the ends of the stream and of the output; its status. */
extern const unsigned char *asm_src;
extern unsigned char *asm_dst;
unsigned char asm_decode(void);

const unsigned char *asm_src;
unsigned char *asm_dst;
#endif

#ifndef DEVICE_BENCH
/* Decodes len bytes at src into the buffer, which has room for dst_cap
 * (the decoders in assembly take no bound): the status, and the output's
 * and the stream's lengths. */
static int decode(const unsigned char *src, unsigned len, unsigned dst_cap, unsigned *dst_len, unsigned *used)
{
#ifdef DEVICE_ASM
    unsigned char status;

    (void)len;
    (void)dst_cap;
    asm_src = src;
    asm_dst = buffer;
    status = asm_decode();
    *dst_len = (unsigned)(asm_dst - buffer);
    *used = (unsigned)(asm_src - src);
    return status;
#else
    size_t n = 1, m = 1;
    nib_status status = nib_decode_packed(src, len, buffer, dst_cap, &n, &m);

    *dst_len = (unsigned)n;
    *used = (unsigned)m;
    return (int)status;
#endif
}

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
    device_print(p);
}

static int fails(const char *what, unsigned n)
{
    device_print(what);
    print_number(n);
    return 0;
}

#if DEVICE_FAR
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
static int same(const struct device_case *c)
{
    unsigned i;

#if DEVICE_FAR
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

/* Decodes c's stream at src into the buffer's first dst_cap bytes, and
 * checks the status, the ends, the bytes, and that the buffer is as it
 * was from dst_cap on. */
static int decodes(const struct device_case *c, const unsigned char *src, unsigned dst_cap, int wanted)
{
    unsigned dst_len, used, i;
    int status = decode(src, c->stream_len, dst_cap, &dst_len, &used);

    if (status != wanted) {
        return fails(" status ", (unsigned)status);
    }
    if (status == NIB_OK) {
        if (dst_len != c->data_len) {
            return fails(" output end ", dst_len);
        }
        if (c->used != 0 && used != c->used) {
            return fails(" stream end ", used);
        }
        if (!same(c)) {
            return 0;
        }
    }
    for (i = dst_cap; i < sizeof buffer; ++i) {
        if (buffer[i] != FILL) {
            return fails(" written past the output at ", i);
        }
    }
    return 1;
}

/* The three decodings of one case. */
static int holds(const struct device_case *c)
{
    unsigned size = c->data_len + (unsigned)c->margin;

    fill();
    if (!decodes(c, c->stream, c->status == NIB_OK ? c->data_len : DEVICE_BUFFER, c->status)) {
        device_print(" from ROM");
        return 0;
    }
    if (c->margin < 0) {
        return 1;
    }
    fill();
    copy(buffer + size - c->stream_len, c->stream, c->stream_len);
    if (!decodes(c, buffer + size - c->stream_len, size, NIB_OK)) {
        device_print(" in place");
        return 0;
    }
    if (size - 1 >= c->stream_len) {
        fill();
        copy(buffer + size - 1 - c->stream_len, c->stream, c->stream_len);
        if (!decodes(c, buffer + size - 1 - c->stream_len, size - 1,
                     c->margin > 0 ? NIB_MARGIN_TOO_SMALL : NIB_DST_TOO_SMALL)) {
            device_print(" in place with a byte less");
            return 0;
        }
    }
    return 1;
}
#endif

int main(void)
{
#ifdef DEVICE_BENCH
    /* The decoder called as a program would, without decode's results. */
    if (DEVICE_BENCH >= 0) {
        const struct device_case *c = &device_cases[DEVICE_BENCH];
#ifdef DEVICE_ASM
        asm_src = c->stream;
        asm_dst = buffer;
        asm_decode();
#else
        size_t n;
        nib_decode_packed(c->stream, c->stream_len, buffer, c->data_len, &n, NULL);
#endif
    }
    return device_finish(0);
#else
    unsigned i;
    int passed = 1;

    for (i = 0; i < DEVICE_CASES; ++i) {
        device_print(device_cases[i].name);
        if (holds(&device_cases[i])) {
            device_print(": ok\n");
        } else {
            device_print(": FAIL\n");
            passed = 0;
        }
    }
    device_print(passed ? "PASS\n" : "FAIL\n");
    return device_finish(passed ? 0 : 1);
#endif
}
