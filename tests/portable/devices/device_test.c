/* The portable decoder on a small machine: each slice of the device data
 * (device_data.h, made at build time by make_device_data.py) decoded from
 * ROM into RAM, then in place in a buffer of its size plus its margin with
 * the stream at the buffer's end, then in place with a byte less, which
 * must be refused. Every byte is compared with the slice, and the bytes
 * past dst_cap must be as they were. The program prints a line for each
 * slice and "PASS" or "FAIL" last, through the platform's device_print,
 * and ends with status 0 when all held.
 *
 * With DEVICE_BENCH defined to a slice's index it decodes that slice once
 * and checks nothing, and with -1 it does nothing: the difference of their
 * cycle counts is the decoding's. */
#include "nibdec_packed.h"

struct device_case {
    const char *name;
    const unsigned char *stream;
    unsigned stream_len;
    const unsigned char *data;
    unsigned data_len;
    unsigned margin;
};

#include "device_data.h"

/* The platform's: prints text, and ends the run with main's status. */
void device_print(const char *text);
int device_finish(int status);

#define FILL 0xA5
#define GUARD 16

static unsigned char buffer[DEVICE_BUFFER + GUARD];

#ifndef DEVICE_BENCH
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

static void print_number(unsigned long n)
{
    char digits[12];
    char *p = digits + sizeof digits - 1;

    *p = '\0';
    do {
        *--p = (char)('0' + n % 10);
        n /= 10;
    } while (n != 0);
    device_print(p);
}

/* Decodes c's stream, which lies at buffer + at (at DEVICE_BUFFER: in ROM),
 * into the buffer's first dst_cap bytes, and checks the status, the sizes,
 * the bytes and the bytes past dst_cap. */
static int decodes(const struct device_case *c, unsigned at, unsigned dst_cap, nib_status wanted)
{
    const unsigned char *src = c->stream;
    size_t dst_len = 1;
    size_t src_used = 1;
    nib_status status;
    unsigned i;

    if (at != DEVICE_BUFFER) {
        src = buffer + at;
    }
    status = nib_decode_packed(src, c->stream_len, buffer, dst_cap, &dst_len, &src_used);

    if (status != wanted) {
        device_print(" status ");
        print_number((unsigned long)status);
        return 0;
    }
    if (status == NIB_OK && (dst_len != c->data_len || src_used != c->stream_len)) {
        device_print(" sizes ");
        print_number((unsigned long)dst_len);
        device_print(" ");
        print_number((unsigned long)src_used);
        return 0;
    }
    for (i = 0; status == NIB_OK && i < c->data_len; ++i) {
        if (buffer[i] != c->data[i]) {
            device_print(" byte ");
            print_number((unsigned long)i);
            return 0;
        }
    }
    for (i = dst_cap; i < sizeof buffer; ++i) {
        if (buffer[i] != FILL) {
            device_print(" written past dst_cap at ");
            print_number((unsigned long)i);
            return 0;
        }
    }
    return 1;
}

/* The three decodings of one slice. */
static int holds(const struct device_case *c)
{
    unsigned size = c->data_len + c->margin;

    fill();
    if (!decodes(c, DEVICE_BUFFER, c->data_len, NIB_OK)) {
        device_print(" from ROM");
        return 0;
    }
    fill();
    copy(buffer + size - c->stream_len, c->stream, c->stream_len);
    if (!decodes(c, size - c->stream_len, size, NIB_OK)) {
        device_print(" in place");
        return 0;
    }
    if (size - 1 >= c->stream_len) {
        fill();
        copy(buffer + size - 1 - c->stream_len, c->stream, c->stream_len);
        if (!decodes(c, size - 1 - c->stream_len, size - 1, c->margin > 0 ? NIB_MARGIN_TOO_SMALL : NIB_DST_TOO_SMALL)) {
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
    size_t dst_len;
    if (DEVICE_BENCH >= 0) {
        const struct device_case *c = &device_cases[DEVICE_BENCH];
        nib_decode_packed(c->stream, c->stream_len, buffer, c->data_len, &dst_len, NULL);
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
