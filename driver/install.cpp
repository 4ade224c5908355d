// Installation and the terminate-and-stay-resident call. Runs once, before
// the driver goes resident (transient code).
#include "driver/install.h"

#include "api/korin_client.h"
#include "driver/mouse_entry.h"
#include "driver/report.h"
#include "driver/settings.h"
#include "driver/main.h"
#include "driver/state.h"
#include "driver/tick_entry.h"
#include "pc/bios.h"
#include "pc/cpu.h"
#include "pc/dos.h"
#include "port/arena.h"
#include "port/port.h"
#include "rt/dos_guard.h"
#include "rt/format.h"
#include "api/port_names.h"

FarCode previousMouseVector;
const char DRIVER_BLOCK_NAME[] = "KORIN";

namespace {

enum : uint8_t { VIDEO_MODE_480 = 0x6E };

void closePanels()
{
    arenaFree(sendFrameBlock.get());
    sendFrameBlock = Near<uint8_t>{};
    while (PanelRecord* p = panelList.get()) {
        panelList = Near<PanelRecord>{p->next};
        portClose(p->handle);
        arenaFree(p);
    }
}

} // namespace

int16_t openPanel(uint16_t portId, uint16_t divisor)
{
    PanelRecord* record = static_cast<PanelRecord*>(arenaAlloc(sizeof(PanelRecord)));
    PortHandle h = record ? portOpen(portNames[portId], 0) : PortHandle(-1);
    if (h < 0) {
        arenaFree(record);
        printOut("Oops...can't open %s\n", portNames[portId]);
        return -1;
    }
    record->handle = h;
    record->portId = portId;
    portIoctl(h, PORT_SET_DIVISOR, divisor, 0);
    record->packetCount = 0;
    record->llX = 0;
    record->llY = 0;
    record->urX = 1000;
    record->urY = 1000;
    record->orientation = 0;
    record->next = panelList.offset;
    panelList = Near<PanelRecord>::of(record);
    return 0;
}

void openPanels()
{
    for (uint16_t i = 0; i < PORT_ID_COUNT; ++i) {
        if (foundRate[i] >= 0 && foundRate[i] < RATE_COUNT)
            openPanel(i, divisorTable[foundRate[i]]);
    }
}

void reserveSendFrameBlock()
{
    sendFrameBlock = Near<uint8_t>::of(static_cast<uint8_t*>(arenaAlloc(SEND_FRAME_MAX)));
}

void setReceiveCallbacks()
{
    for (PanelRecord* p = panelList.get(); p; p = Near<PanelRecord>{p->next}.get())
        portIoctl(p->handle, PORT_SET_CALLBACK, nearCodeOf(onPanelData), uint16_t(p->handle));
}

void hookMouse()
{
    cli();
    previousMouseVector = getVector(MOUSE_VECTOR);
    setVector(MOUSE_VECTOR, mouseEntryAddress());
    // The tick goes with INT 33h, so that every way out that gives INT 33h
    // back gives it back too.
    previousTimerTick = getVector(USER_TIMER_TICK_VECTOR);
    setVector(USER_TIMER_TICK_VECTOR, tickEntryAddress());
    Regs regs{};
    int86(MOUSE_VECTOR, regs); // servReset on the driver's own state
    screenHeight = biosVideoMode() == VIDEO_MODE_480 ? 480 : 200;
    sti();
}

void unhookMouse()
{
    setVector(MOUSE_VECTOR, previousMouseVector);
    // The BIOS always has a tick handler: 0:0 means hookMouse has not run.
    if (!farCodeIsNull(previousTimerTick))
        setVector(USER_TIMER_TICK_VECTOR, previousTimerTick);
}

uint16_t upperBlock(uint16_t paragraphs)
{
    if (optLow || farAddressOf(&modeBlock).segment >= DOS_UPPER_MEMORY_START)
        return 0;
    uint16_t strategy = dosAllocationStrategy();
    bool linked = dosUpperMemoryLinked();
    uint16_t segment = 0;
    if (dosLinkUpperMemory(true) == 0) {
        dosSetAllocationStrategy(DOS_HIGH_ONLY_FIRST_FIT);
        if (dosAllocate(paragraphs, segment) != 0)
            segment = 0;
        dosSetAllocationStrategy(strategy);
        dosLinkUpperMemory(linked);
    }
    return segment;
}

uint16_t residentParagraphs()
{
    return uint16_t((uint32_t(staticDataEnd()) + RESIDENT_MARGIN) / 16);
}

void installDriver(const char* argv0)
{
    openPanels();
    if (!panelList) {
        printOut("Oops!! can NOT reopen any port!?\n");
        return;
    }
    reserveSendFrameBlock();
    loadSettings(argv0);
    if (breakRequested()) {
        closePanels();
        printNotInstalled();
        return;
    }
    setReceiveCallbacks();
    hookMouse();
    printOut("Driver installed\n");
    dosFreeEnvironment();
    // Start-up's handlers are transient code, given back at the resident exit.
    releaseCriticalErrors();
    releaseBreaks();
    uint16_t upper = upperBlock(uint16_t(residentParagraphs() - DOS_PSP_PARAGRAPHS));
    if (upper != 0) {
        // From here the copy in the upper block is the driver; the one DOS
        // loaded only ends, and its memory goes back to DOS.
        dosOwnBlock(upper, DRIVER_BLOCK_NAME);
        dosMoveResidentPart(uint16_t(upper - DOS_PSP_PARAGRAPHS));
        dosExit(0);
    }
    dosKeepResident(residentParagraphs(), 0);

    unhookMouse();
    closePanels();
    printOut("Oops!! can NOT reside in memory?!\n");
}
