// FIFOSTAT.EXE [off]: prints "COM1 FIFO on" when COM1's IIR bits 6 and 7
// say its FIFO is enabled, else "COM1 FIFO off". With "off" it first turns
// the FIFO off behind the driver that holds the port, so that a measurement
// can compare the line without it.
#include "pc/cpu.h"
#include "pc/hw/uart8250.h"
#include "pc/program.h"
#include "rt/format.h"
#include "rt/text.h"

namespace {

enum : uint16_t { COM1_BASE = 0x3F8 };

int fifostatMain(int argc, char** argv, char** envp)
{
    if (argc > 1 && compareTextIgnoreCase(argv[1], "off") == 0)
        outb(COM1_BASE + UART_FCR, 0);
    bool on = inb(COM1_BASE + UART_IIR) & UART_IIR_FIFO_MASK;
    printOut("COM1 FIFO %s\n", on ? "on" : "off");
    return 0;
}

} // namespace

PROGRAM_ENTRY(fifostatMain)
