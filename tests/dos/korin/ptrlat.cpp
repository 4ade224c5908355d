// PTRLAT.EXE [SECONDS]: reports on COM2 every cursor position that INT 33h
// function 03h answers, for the pointer latency measurement. Programs COM2
// at 115200 baud without interrupts (KORIN holds COM1 only), sends "ready",
// then polls function 03h and sends "X Y" whenever the position changes, as
// fast as the line goes, so the host times a move to the line that shows it.
// Ends when a 'Q' arrives on COM2 or after SECONDS (default 300); prints how
// many positions it sent.
#include "pc/bios.h"
#include "pc/cpu.h"
#include "pc/hw/uart8250.h"
#include "pc/interrupts.h"
#include "pc/program.h"
#include "rt/convert.h"
#include "rt/format.h"
#include "tests/mouse_call.h"

namespace {

enum : uint16_t { COM2_BASE = 0x2F8, DIVISOR_115200 = 1 };

void openLine()
{
    InterruptGuard guard;
    outb(COM2_BASE + UART_IER, 0);
    outb(COM2_BASE + UART_LCR, UART_LCR_DLAB);
    outb(COM2_BASE + UART_DLL, uint8_t(DIVISOR_115200));
    outb(COM2_BASE + UART_DLM, uint8_t(DIVISOR_115200 >> 8));
    outb(COM2_BASE + UART_LCR, UART_LCR_WLEN8);
    outb(COM2_BASE + UART_MCR, UART_MCR_DTR | UART_MCR_RTS);
}

void send(const char* text)
{
    for (; *text; ++text) {
        while (!(inb(COM2_BASE + UART_LSR) & UART_LSR_THRE)) {
        }
        outb(COM2_BASE + UART_TX, uint8_t(*text));
    }
}

bool quitAsked()
{
    return (inb(COM2_BASE + UART_LSR) & UART_LSR_DR) && inb(COM2_BASE + UART_RX) == 'Q';
}

int ptrlatMain(int argc, char** argv, char** envp)
{
    uint32_t seconds = uint32_t(argc > 1 ? textToLong(argv[1]) : 300);
    if (farCodeIsNull(getVector(0x33)) || mouse(0).ax != 0xFFFF) {
        printOut("no mouse driver\n");
        return 1;
    }
    openLine();
    send("ready\r\n");
    uint32_t sent = 0;
    int16_t lastX = -1, lastY = -1;
    uint32_t began = biosTicks();
    uint32_t limit = seconds * 182 / 10;
    while (biosTicks() - began < limit && !quitAsked()) {
        Regs now = mouse(3);
        int16_t x = int16_t(now.cx), y = int16_t(now.dx);
        if (x == lastX && y == lastY)
            continue;
        lastX = x;
        lastY = y;
        char line[24];
        formatTo(line, sizeof line, "%d %d %d\r\n", x, y, now.bx);
        send(line);
        ++sent;
    }
    printOut("positions %lu\n", (unsigned long)sent);
    return 0;
}

} // namespace

PROGRAM_ENTRY(ptrlatMain)
