// Fuzz target for KORIN's touch path: any byte stream, split into callbacks
// on two panels, through onPanelData with fuzzed mapping values, mouse mode,
// bounds, capture buffer, indicator link and event handler. Checks memory
// safety (ASan, UBSan), that every far write lands in a buffer the driver
// may write (capture area, indicator bytes, text memory), and the driver's
// invariants after each callback.
#include <cstdlib>
#include <cstring>

#include "driver/report.h"
#include "driver/services.h"
#include "driver/state.h"
#include "fake_pc.h"
#include "korin_far.h"
#include "port/arena.h"
#include "port/port.h"

using korinfar::Region;

namespace {

#define REQUIRE(c) ((c) ? (void)0 : abort())

struct Bytes {
    const uint8_t* data;
    size_t size, at;
    uint8_t u8() { return at < size ? data[at++] : 0; }
    uint16_t u16() { return uint16_t(u8() | u8() << 8); }
    bool empty() const { return at >= size; }
};

int16_t fakeOpen(const char*, uint16_t, PortRecord* record)
{
    record->driverData = 1;
    return 0;
}
int16_t fakeClose(PortRecord*) { return 0; }
int16_t fakeWrite(PortRecord*, const uint8_t*, uint16_t count) { return int16_t(count); }
int16_t fakeIoctl(PortRecord*, uint16_t, uint16_t, uint16_t) { return 0; }
const PortOps FAKE_PORT = {fakeOpen, fakeClose, fakeWrite, fakeIoctl};

const uint16_t CLIENT = 0x1000;

PanelRecord* openPanel(uint16_t portId, const char* name, Bytes& in)
{
    PanelRecord* p = static_cast<PanelRecord*>(arenaAlloc(sizeof(PanelRecord)));
    REQUIRE(p);
    p->handle = portOpen(name, 0);
    REQUIRE(p->handle >= 0);
    p->portId = portId;
    p->packetCount = 0;
    p->llX = int16_t(in.u16());
    p->llY = int16_t(in.u16());
    p->urX = int16_t(in.u16());
    p->urY = int16_t(in.u16());
    p->orientation = in.u8();
    p->next = panelList.offset;
    panelList = Near<PanelRecord>::of(p);
    return p;
}

void setBounds(ServiceRoutine routine, uint16_t a, uint16_t b)
{
    regBlock.cx = a;
    regBlock.dx = b;
    routine();
}

void resetDriver()
{
    std::memset(&mouseState, 0, sizeof mouseState);
    std::memset(&modeBlock, 0, sizeof modeBlock);
    std::memset(&captureLink, 0, sizeof captureLink);
    std::memset(&indicatorLink, 0, sizeof indicatorLink);
    panelList = Near<PanelRecord>{0};
    dwellCount = selected = pendingClickRelease = panelBusy = 0;
    servReset();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool registered = false;
    if (!registered) {
        REQUIRE(portRegister("COM", &FAKE_PORT) >= 0);
        registered = true;
    }
    fakepc::reset();
    Bytes in{data, size, 0};
    resetDriver();
    korinfar::videoMode = in.u8() & 1 ? 7 : 3;
    korinfar::writable = {{0xB0000, 0x8000}, {0xB8000, 0x8000}};

    PanelRecord* panels[2] = {openPanel(PORT_ID_COM1, "COM1", in), openPanel(PORT_ID_COM2, "COM2", in)};
    modeBlock.mode = in.u8() % 4;
    modeBlock.selectDelay = in.u8();
    modeBlock.clickDelay = in.u8();
    modeBlock.inPlaceX = int16_t(int8_t(in.u8()));
    modeBlock.inPlaceY = int16_t(int8_t(in.u8()));
    uint8_t flags = in.u8();
    if (flags & 1) {
        setBounds(servSetHorizontalBound, in.u16(), in.u16());
        setBounds(servSetVerticalBound, in.u16(), in.u16());
    }
    if (flags & 64) { // as a client's save buffer may restore them
        screenWidth = int32_t(uint32_t(in.u16()) | uint32_t(in.u16()) << 16);
        screenHeight = int32_t(uint32_t(in.u16()) | uint32_t(in.u16()) << 16);
    }
    if (flags & 2) {
        FarPtr buffer = farPtr(CLIENT, in.u16());
        uint32_t room = 0x10000u - buffer.offset;
        korinfar::writable.push_back({korinfar::linear(buffer), room < 2 + CAPTURE_CAPACITY ? room : 2 + CAPTURE_CAPACITY});
        uint16_t count = in.u16();
        korinfar::memory[korinfar::linear(buffer)] = uint8_t(count);
        korinfar::memory[korinfar::linear(buffer) + 1] = uint8_t(count >> 8);
        captureLink = CaptureLink{1, uint16_t(in.u8() % 3), buffer};
    }
    if (flags & 4) {
        indicatorLink = IndicatorLink{1, farPtr(CLIENT, 0x10), farPtr(CLIENT, 0x11)};
        korinfar::writable.push_back({korinfar::linear(indicatorLink.visibleByte), 2});
        korinfar::memory[korinfar::linear(indicatorLink.visibleByte)] = in.u8() & 1;
    }
    if (flags & 8)
        servShowCursor();
    if (flags & 16) {
        regBlock.cx = in.u16();
        regBlock.dx = in.u16();
        regBlock.si = in.u16();
        regBlock.di = in.u16();
        servConditionalOff();
    }
    if (flags & 32) {
        mouseState.eventMask = in.u8();
        mouseState.eventHandler = FarCode{1, 0x3000};
        modeBlock.armCallback = FarCode{2, 0x3000};
    }
    // The client's handler calls back into the driver as a program may.
    korinfar::onFarCall = [&] {
        uint8_t what = in.u8();
        if (what & 1)
            onPanelData(uint16_t(panels[(what >> 1) & 1]->handle)); // returns at once: busy
        if (what & 4)
            servHideCursor();
        if (what & 8)
            servShowCursor();
    };

    while (!in.empty()) {
        uint8_t chunk = in.u8();
        PanelRecord* panel = panels[chunk >> 7];
        ByteQueue* queue = portRecordOf(panel->handle)->rxQueue.get();
        for (uint8_t n = chunk & 0x7F; n > 0 && !in.empty(); --n)
            if (queuePut(queue, in.u8()) < 0)
                break;
        int16_t x = mouseState.curX, y = mouseState.curY;
        onPanelData(uint16_t(panel->handle));
        REQUIRE(panelBusy == 0);
        REQUIRE(korinfar::fpuDepth == 0);
        for (PanelRecord* p : panels)
            REQUIRE(p->packetCount < 5);
        REQUIRE(mouseState.button[0].pressed <= 1 && mouseState.button[1].pressed <= 1);
        REQUIRE(modeBlock.rightArmState <= 2);
        if (mouseState.curX != x || mouseState.curY != y) {
            REQUIRE(mouseState.curX >= mouseState.minX && mouseState.curX <= mouseState.maxX);
            REQUIRE(mouseState.curY >= mouseState.minY && mouseState.curY <= mouseState.maxY);
        }
    }
    korinfar::onFarCall = nullptr;

    // The highest handle first: closing moves the highest into the freed number.
    for (PanelRecord* p : {panels[1], panels[0]}) {
        REQUIRE(portClose(p->handle) == 0);
        arenaFree(p);
    }
    REQUIRE(portOpenCount() == 0);
    REQUIRE(arenaCheck() == 1);
    return 0;
}
