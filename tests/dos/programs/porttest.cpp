// PORTTEST.EXE [COM1|COM2]: the Port layer on a real DOS against the
// controller emulator. Opens the port with the receive interrupt, sends 'J'
// and reads SOH 'P' CR from the queue, assembles the emulator's reports in
// the receive callback, closes the port and checks that the vector, the
// interrupt masks and the UART registers are back as they were. Prints
// "ok <check>" or "FAIL <check>" and "report X Y touch|lift" per report; the
// exit code is the number of failures.
#include "link/link.h"
#include "pc/bios.h"
#include "pc/cpu.h"
#include "pc/hw/pic8259.h"
#include "pc/hw/uart8250.h"
#include "pc/interrupts.h"
#include "pc/program.h"
#include "port/arena.h"
#include "port/port.h"
#include "port/ps2.h"
#include "port/serial.h"
#include "rt/format.h"

namespace {

enum : uint16_t { MAX_REPORTS = 16, MASTER_ISR_READ = PIC_READ_ISR, MASTER_IRR_READ = PIC_READ_IRR };
enum : uint32_t { REPLY_TICKS = 55, REPORT_TICKS = 110 }; // 3 s and 6 s at 18.2 Hz

int failures;

void check(const char* what, bool passed)
{
    if (passed) {
        printOut("ok %s\n", what);
    } else {
        printOut("FAIL %s\n", what);
        ++failures;
    }
}

struct LineState {
    FarCode vector;
    uint8_t master, slave, lcr, mcr, ier, dll, dlm;
};

LineState lineState(const ComSlotSettings& s)
{
    LineState l;
    l.vector = getVector(uint8_t(s.vector));
    l.master = inb(PIC_MASTER_DATA);
    l.slave = inb(PIC_SLAVE_DATA);
    l.lcr = inb(s.base + UART_LCR);
    l.mcr = inb(s.base + UART_MCR);
    l.ier = inb(s.base + UART_IER);
    outb(s.base + UART_LCR, l.lcr | UART_LCR_DLAB);
    l.dll = inb(s.base + UART_DLL);
    l.dlm = inb(s.base + UART_DLM);
    outb(s.base + UART_LCR, l.lcr);
    return l;
}

// What the receive callback saw, written in interrupt context.
uint8_t reports[MAX_REPORTS][REPORT_SIZE];
volatile uint16_t reportCount;
volatile uint16_t callbackCalls;
volatile uint16_t outOfService; // callbacks that found their line not in service
uint16_t irqBit;
ReportAssembler assembler;

uint16_t onData(uint16_t handle)
{
    ++callbackCalls;
    outb(PIC_MASTER_COMMAND, MASTER_ISR_READ);
    if (!(inb(PIC_MASTER_COMMAND) & irqBit))
        ++outOfService;
    outb(PIC_MASTER_COMMAND, MASTER_IRR_READ);
    sti(); // as the resident driver's callback does
    uint8_t buffer[32];
    int16_t n = portRead(PortHandle(handle), buffer, sizeof buffer);
    for (int16_t i = 0; i < n; ++i) {
        if (assembler.add(buffer[i]) && reportCount < MAX_REPORTS) {
            for (uint16_t k = 0; k < REPORT_SIZE; ++k)
                reports[reportCount][k] = assembler.packet[k];
            ++reportCount;
        }
    }
    return 0;
}

bool waitTicks(uint32_t start, uint32_t ticks) { return biosTicks() - start < ticks; }

int porttestMain(int argc, char** argv, char** envp)
{
    comRegister(envp);
    ps2Register();
    const char* name = argc > 1 ? argv[1] : "COM1";
    uint16_t slot = name[3] == '2' ? 1 : 0;
    ComSlotSettings s = comSlotSettings(slot);
    printOut("port %s at %X irq %d\n", name, s.base, s.irq);
    irqBit = uint8_t(1u << s.irq);

    // Another program's settings: 2400 baud, 7 bits even parity, DTR only.
    outb(s.base + UART_LCR, UART_LCR_DLAB);
    outb(s.base + UART_DLL, 48);
    outb(s.base + UART_DLM, 0);
    outb(s.base + UART_LCR, 0x1A);
    outb(s.base + UART_MCR, UART_MCR_DTR);
    outb(s.base + UART_IER, 0);
    LineState before = lineState(s);

    PortHandle h = portOpen(name, 0);
    check("open", h >= 0);
    if (h < 0)
        return 1 + failures;
    portIoctl(h, PORT_SET_DIVISOR, 12, 0);
    check("send J", sendCommand(h, 'J') == 3);

    uint8_t reply[8];
    uint16_t got = 0;
    uint32_t start = biosTicks();
    while (got < 3 && waitTicks(start, REPLY_TICKS)) {
        int16_t n = portRead(h, reply + got, uint16_t(3 - got));
        if (n > 0)
            got = uint16_t(got + n);
    }
    check("reply SOH P CR", got == 3 && reply[0] == SOH && reply[1] == 'P' && reply[2] == CR);

    portIoctl(h, PORT_SET_CALLBACK, nearCodeOf(onData), uint16_t(h));
    start = biosTicks();
    bool lifted = false;
    while (!lifted && waitTicks(start, REPORT_TICKS)) {
        InterruptGuard guard;
        lifted = reportCount > 0 && !reportTouched(reports[reportCount - 1]);
    }
    check("lift-off report", lifted);
    for (uint16_t i = 0; i < reportCount; ++i)
        printOut("report %d %d %s\n", int(reportX(reports[i])), int(reportY(reports[i])),
                 reportTouched(reports[i]) ? "touch" : "lift");
    check("callback in service", callbackCalls > 0 && outOfService == 0);

    check("close", portClose(h) == 0);
    LineState after = lineState(s);
    check("vector restored", after.vector == before.vector);
    check("masks restored", after.master == before.master && after.slave == before.slave);
    check("uart restored", after.lcr == before.lcr && after.mcr == before.mcr && after.ier == before.ier &&
                               after.dll == before.dll && after.dlm == before.dlm);
    check("arena", arenaCheck() == 1);
    printOut("%d failures\n", failures);
    return failures;
}

} // namespace

PROGRAM_ENTRY(porttestMain)
