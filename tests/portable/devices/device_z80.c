/* The Z80 under ucsim's sz80, run with its simulator interface at 0x7FFF
 * (-I if=rom[0x7fff]), clear of the code below it and of the stack, which
 * sdcc's start-up code puts at the top of memory: writing 'p' and a
 * character there prints it, and 's' stops the simulation. The runner
 * reads the status from the last line. */
#define SIMULATOR (*(volatile unsigned char *)0x7FFF)

void device_print(const char *text);
int device_finish(int status);

void device_print(const char *text)
{
    while (*text != '\0') {
        SIMULATOR = 'p';
        SIMULATOR = (unsigned char)*text++;
    }
}

int device_finish(int status)
{
    SIMULATOR = 's';
    return status;
}
