/* The AVR under simavr, an ATmega1284 (16 KiB of RAM, which avr-gcc's
 * constant data shares with the buffer): the text goes out of USART0,
 * which simavr prints, and sleeping with interrupts off ends the
 * simulation. The runner reads the status from the last line. */
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>

void device_print(const char *text);
int device_finish(int status);

void device_print(const char *text)
{
    UCSR0B = 1 << TXEN0;
    while (*text != '\0') {
        while (!(UCSR0A & (1 << UDRE0))) {
        }
        UDR0 = (unsigned char)*text++;
    }
}

int device_finish(int status)
{
    cli();
    sleep_cpu();
    return status;
}
