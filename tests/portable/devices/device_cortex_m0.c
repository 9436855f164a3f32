/* The Cortex-M0 of qemu's micro:bit board (nRF51: flash at 0, 16 KiB of
 * RAM at 0x20000000): the vector table, the reset handler that sets up
 * .data and .bss and calls main, and ARM semihosting to print and to end
 * qemu with main's status (qemu runs with -semihosting-config enable=on). */
extern unsigned long _sidata[], _sdata[], _edata[], _sbss[], _ebss[], _estack[];

int main(void);
void device_print(const char *text);
int device_finish(int status);
void device_reset(void);

#define SYS_WRITE0 0x04
#define SYS_EXIT 0x18
#define APPLICATION_EXIT 0x20026UL /* qemu's exit status 0 */
#define RUN_TIME_ERROR 0x20023UL   /* exit status 1 */

static void semihosting(int operation, const void *argument)
{
    register int r0 __asm__("r0") = operation;
    register const void *r1 __asm__("r1") = argument;
    __asm__ volatile("bkpt 0xAB" : "+r"(r0) : "r"(r1) : "memory");
}

void device_print(const char *text)
{
    semihosting(SYS_WRITE0, text);
}

int device_finish(int status)
{
    return status;
}

void device_reset(void)
{
    unsigned long *from = _sidata;
    unsigned long *to = _sdata;

    while (to < _edata) {
        *to++ = *from++;
    }
    for (to = _sbss; to < _ebss; ++to) {
        *to = 0;
    }
    semihosting(SYS_EXIT, (const void *)(main() == 0 ? APPLICATION_EXIT : RUN_TIME_ERROR));
    for (;;) {
    }
}

/* The initial stack pointer and the reset handler: all of the vector table
 * that the program needs, as it takes no interrupt. */
static const struct {
    const void *stack;
    void (*reset)(void);
} vectors __attribute__((section(".vectors"), used)) = {_estack, device_reset};
