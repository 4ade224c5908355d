// SMOKE.EXE: the DOS build talks to the controller emulator on COM1. Polls
// the UART (no interrupts), sends the detection command SOH 'J' CR and
// expects SOH 'P' CR within about 3 seconds; writes PASS or FAIL with the
// bytes it got to SMOKE.TXT and exits with 0 or 1.
#include "pc/bios.h"
#include "pc/cpu.h"
#include "pc/dos.h"
#include "pc/hw/uart8250.h"
#include "pc/program.h"

namespace {

enum : uint16_t { COM1 = 0x3F8, DIVISOR_9600 = 12 };
enum : uint8_t { SOH = 0x01, CR = 0x0D };
enum : uint32_t { WAIT_TICKS = 55 }; // 3 s at 18.2 Hz

void send(uint8_t byte)
{
    while (!(inb(COM1 + UART_LSR) & UART_LSR_THRE)) {
    }
    outb(COM1 + UART_TX, byte);
}

char hexDigit(uint8_t v) { return char(v < 10 ? '0' + v : 'A' + v - 10); }

int smokeMain(int, char**, char**)
{
    outb(COM1 + UART_IER, 0);
    outb(COM1 + UART_LCR, UART_LCR_DLAB);
    outb(COM1 + UART_DLL, DIVISOR_9600 & 0xFF);
    outb(COM1 + UART_DLM, DIVISOR_9600 >> 8);
    outb(COM1 + UART_LCR, UART_LCR_WLEN8);
    outb(COM1 + UART_MCR, UART_MCR_DTR | UART_MCR_RTS);
    // Stale bytes; bounded, since a missing UART reads as FFh: always ready.
    for (uint16_t i = 0; i < 16 && (inb(COM1 + UART_LSR) & UART_LSR_DR); ++i)
        inb(COM1 + UART_RX);

    send(SOH);
    send('J');
    send(CR);

    uint8_t got[3];
    uint16_t count = 0;
    uint32_t start = biosTicks();
    while (count < sizeof got && biosTicks() - start < WAIT_TICKS) {
        if (inb(COM1 + UART_LSR) & UART_LSR_DR)
            got[count++] = inb(COM1 + UART_RX);
    }
    bool pass = count == 3 && got[0] == SOH && got[1] == 'P' && got[2] == CR;

    // "PASS" or "FAIL got" and the bytes in hex, CR LF.
    char line[32];
    uint16_t n = 0;
    for (const char* s = pass ? "PASS" : "FAIL got"; *s; ++s)
        line[n++] = *s;
    for (uint16_t i = 0; i < count; ++i) {
        line[n++] = ' ';
        line[n++] = hexDigit(got[i] >> 4);
        line[n++] = hexDigit(got[i] & 15);
    }
    line[n++] = '\r';
    line[n++] = '\n';
    int16_t file = dosCreate("SMOKE.TXT");
    if (file < 0)
        return 1;
    dosWrite(file, line, n);
    dosClose(file);
    return pass ? 0 : 1;
}

} // namespace

PROGRAM_ENTRY(smokeMain)
