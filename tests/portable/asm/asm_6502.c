/* The 6502 under sim65: its C library prints, and exit's status is the
 * simulator's. */
#include <stdio.h>
#include <stdlib.h>

void asm_print(const char *text);
void asm_finish(int status);

void asm_print(const char *text)
{
    fputs(text, stdout);
}

void asm_finish(int status)
{
    exit(status);
}
