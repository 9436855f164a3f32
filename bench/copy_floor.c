/* The floor that nibdec's whole-process time is measured against: a program
 * that does what a run of nibdec must do besides decoding, and nothing more.
 * It opens IN and OUT as nibdec does, reads at most 131,069 bytes of IN in
 * one block read, writes SIZE bytes (the decoded size) to OUT in one block
 * write, from the same buffer, and closes both files.
 *
 *     copy_floor IN OUT SIZE
 */
#include <stdio.h>
#include <stdlib.h>

#define READ_LIMIT 131069
#define BUFFER_SIZE 131072

static unsigned char buffer[BUFFER_SIZE];

int main(int argc, char** argv)
{
    if (argc != 4) {
        fputs("usage: copy_floor IN OUT SIZE\n", stdout);
        return 1;
    }
    FILE* in = fopen(argv[1], "rb");
    FILE* out = fopen(argv[2], "wb");
    const unsigned long size = strtoul(argv[3], NULL, 10);
    if (in == NULL || out == NULL || size > BUFFER_SIZE) {
        fputs("copy_floor: cannot open the files, or SIZE is too large\n", stdout);
        return 1;
    }
    fread(buffer, 1, READ_LIMIT, in);
    fwrite(buffer, 1, size, out);
    fclose(in);
    return fclose(out) == 0 ? 0 : 1;
}
