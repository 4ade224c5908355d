// MOUSECLI.EXE RELEASES [SECONDS [busy]]: an INT 33h client of the resident driver.
// Resets the mouse, installs an event handler for every event, and waits
// (at most SECONDS, default 90) until the left button was released RELEASES
// times. Prints the reset answer, the start position, every event the
// handler got with its AX BX CX DX, and then the position, buttons and the
// press and release counts and positions. The exit code is 0 when all the
// releases came, else 1. The handler itself calls function 03h, as a
// client may from inside the driver's touch processing, and records what
// that nested call answered. With "busy" the handler does more, as a real
// program's would: it shows the cursor, hides it, writes a text cell with
// the event's position into the top row and shows the cursor again.
#include "pc/bios.h"
#include "pc/cpu.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/program.h"
#include "rt/convert.h"
#include "rt/format.h"
#include "rt/text.h"
#include "tests/mouse_call.h"

namespace {

enum : uint16_t { MAX_EVENTS = 160, ALL_EVENTS = 0x1F };

struct Event {
    uint16_t ax, bx, cx, dx;
    Regs nested;
};
Event events[MAX_EVENTS];
volatile uint16_t eventCount;
volatile uint16_t releases;
uint16_t droppedEvents;
bool busyHandler;

// The top row's cell above the cursor's column, in 80-column text mode.
void markColumn(uint16_t x)
{
    uint16_t column = uint16_t(x / 8 < 80 ? x / 8 : 79);
    farWrite16(farPtr(0xB800, uint16_t(2 * column)), 0x1F00 | '*');
}

void onEvent(EntryFrame& frame)
{
    if (frame.ax() & 4)
        ++releases;
    if (busyHandler) {
        mouse(1);
        mouse(2);
        markColumn(frame.cx());
        mouse(1);
    }
    Regs now = mouse(3);
    if (eventCount < MAX_EVENTS)
        events[eventCount++] = Event{frame.ax(), frame.bx(), frame.cx(), frame.dx(), now};
    else
        ++droppedEvents;
}

} // namespace

PC_ENTRY_STACK(clientStack, 512);
PC_FAR_ENTRY(clientEvent, onEvent, clientStack);

namespace {

int mousecliMain(int argc, char** argv, char** envp)
{
    uint16_t wanted = uint16_t(argc > 1 ? textToLong(argv[1]) : 1);
    uint32_t seconds = uint32_t(argc > 2 ? textToLong(argv[2]) : 90);
    busyHandler = argc > 3 && compareTextIgnoreCase(argv[3], "busy") == 0;
    if (farCodeIsNull(getVector(MOUSE_VECTOR))) {
        printOut("no mouse driver\n");
        return 1;
    }
    Regs reset = mouse(0);
    printOut("reset AX=%04X BX=%d\n", reset.ax, reset.bx);
    Regs start = mouse(3);
    printOut("start %d,%d buttons %d\n", int16_t(start.cx), int16_t(start.dx), start.bx);

    FarCode handler = PC_ENTRY_ADDRESS(clientEvent);
    mouse(0x0C, 0, ALL_EVENTS, handler.offset, handler.segment);
    uint32_t began = biosTicks();
    uint32_t limit = seconds * 182 / 10;
    while (releases < wanted && biosTicks() - began < limit)
        mouse(3);
    mouse(0x0C, 0, 0, 0, 0);

    uint16_t n;
    {
        InterruptGuard guard;
        n = eventCount;
    }
    for (uint16_t i = 0; i < n; ++i)
        printOut("event AX=%04X BX=%d CX=%d DX=%d, 03h: AX=%d BX=%d CX=%d DX=%d\n", events[i].ax, events[i].bx,
                 int16_t(events[i].cx), int16_t(events[i].dx), events[i].nested.ax, events[i].nested.bx,
                 int16_t(events[i].nested.cx), int16_t(events[i].nested.dx));
    if (droppedEvents)
        printOut("%d more events\n", droppedEvents);
    Regs now = mouse(3);
    printOut("cursor %d,%d buttons %d\n", int16_t(now.cx), int16_t(now.dx), now.bx);
    Regs press = mouse(5, 0);
    printOut("presses %d last at %d,%d\n", press.bx, int16_t(press.cx), int16_t(press.dx));
    Regs release = mouse(6, 0);
    printOut("releases %d last at %d,%d\n", release.bx, int16_t(release.cx), int16_t(release.dx));
    printOut(releases >= wanted ? "all releases seen\n" : "timed out\n");
    return releases >= wanted ? 0 : 1;
}

} // namespace

PROGRAM_ENTRY(mousecliMain)
