/* The 6502 under sim65 (cc65's sim6502 target): its C library prints, and
 * main's status is the simulator's exit status. */
#include <stdio.h>

void device_print(const char *text);
int device_finish(int status);

void device_print(const char *text)
{
    fputs(text, stdout);
}

int device_finish(int status)
{
    return status;
}
