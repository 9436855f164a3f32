/* The Z80 under ucsim's sz80, run with its simulator interface at 0x00F0
 * (-I if=rom[0x00f0]), in the gap that sdcc's start-up code leaves below
 * 0x0100, so that RAM from the end of the code to the stack at the top of
 * memory is one piece: writing 'p' and a character there prints it, and
 * 's' stops the simulation. The runner reads the status from the last
 * line. */
#define SIMULATOR (*(volatile unsigned char *)0x00F0)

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
