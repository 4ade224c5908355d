// Touch processing in the port interrupt: report assembly per panel,
// orientation and mapping in floating point, bounds, conditional-off, cursor.
#include "driver/report.h"

#include "driver/buttons.h"
#include "driver/services.h"
#include "link/link.h"
#include "pc/cpu.h"
#include "pc/memory.h"
#include "port/entries.h"
#include "port/port.h"

namespace {

enum : int32_t {
    MAPPING_SCALE = 1000, // mapping values are thousandths of the extent
    // v x MAPPING_SCALE at the top of the clamped range 0..RAW_MAX.
    FULL_SCALE = int32_t(RAW_MAX) * MAPPING_SCALE,
};

PanelRecord* panelOfHandle(uint16_t handle)
{
    for (PanelRecord* p = panelList.get(); p; p = Near<PanelRecord>{p->next}.get())
        if (uint16_t(p->handle) == handle)
            return p;
    return nullptr;
}

bool inRegion(ScreenPoint at)
{
    const MouseState& m = mouseState;
    return m.offLeft <= at.x && at.x <= m.offRight && m.offTop <= at.y && at.y <= m.offBottom;
}

// Appends the first n (at most RECEIVE_BUFFER_SIZE) bytes of receiveBuffer
// to the client's capture buffer. The driver never writes past
// CAPTURE_CAPACITY data bytes: bytes that do not fit are left out of the
// capture (count stops at the capacity) until the client empties it.
void captureAppend(uint16_t n)
{
    uint16_t offset = captureLink.buffer.offset;
    // The data area must not wrap around the end of the client's segment
    // either; tested before the count word is read, which a 386 faults on at
    // offset FFFFh.
    if (offset > 0x10000 - CAPTURE_DATA_OFFSET)
        return;
    uint16_t count = farRead16(captureLink.buffer);
    uint16_t room = uint16_t(0x10000 - CAPTURE_DATA_OFFSET - offset);
    uint16_t capacity = room < CAPTURE_CAPACITY ? room : uint16_t(CAPTURE_CAPACITY);
    if (count >= capacity)
        return;
    uint16_t free = uint16_t(capacity - count);
    uint16_t take = n < free ? n : free;
    FarPtr tail = captureLink.buffer;
    tail.offset = uint16_t(tail.offset + CAPTURE_DATA_OFFSET + count);
    farCopyOut(tail, receiveBuffer, take);
    farWrite16(captureLink.buffer, uint16_t(count + take));
}

// Handles the complete report in panel.packet.
void processReport(PanelRecord& panel)
{
    ScreenPoint at = mapReport(panel);
    buttonStage(at, reportTouched(panel.packet));

    MouseState& m = mouseState;
    if (at.x < m.minX || at.x > m.maxX || at.y < m.minY || at.y > m.maxY)
        return;
    if (m.offActive && inRegion(at)) {
        m.offActive = 0;
        servHideCursor();
    }
    m.prevX = m.curX;
    m.prevY = m.curY;
    if (m.curX != at.x || m.curY != at.y) {
        m.curX = at.x;
        m.curY = at.y;
        notifyEvent(EVENT_MOVED);
    }
    if (m.cursorShown) {
        servHideCursor();
        servShowCursor();
    }
}

} // namespace

// One axis of a report, raw 0..RAW_MAX, through the panel's mapping values
// for it onto the virtual screen's extent: the height for the panel's y
// (fromBottom), which grows upwards while rows grow downwards, else the
// width. v = ((upper - lower) x raw / RAW_MAX + lower) / 1000 x RAW_MAX,
// clamped to 0..RAW_MAX, is held exactly as a = v x MAPPING_SCALE; the
// position extent x v / RAW_MAX (from the bottom, extent minus that: extent
// x (RAW_MAX - v) / RAW_MAX) is truncated toward zero. The product is exact
// in a double (below 2^52) and the one division is rounded correctly, which
// lands no quotient on the wrong side of a whole number: the truncation is
// exact. The position lies between 0 and the extent, within 32 bits
// whatever extent a client's save buffer restored, and goes out in 16.
// noinline keeps the floating point in here, and the extent, a global it
// reads, keeps the calls where mapReport makes them: between fpuSave and
// fpuRestore.
__attribute__((noinline)) int16_t mapAxis(int raw, int16_t lower, int16_t upper, bool fromBottom)
{
    int32_t a = int32_t(int16_t(upper - lower)) * raw + int32_t(RAW_MAX) * lower;
    if (a < 0)
        a = 0;
    if (a > FULL_SCALE)
        a = FULL_SCALE;
    if (fromBottom)
        a = FULL_SCALE - a;
    int32_t extent = fromBottom ? screenHeight : screenWidth;
    return int16_t(int32_t(double(extent) * a / FULL_SCALE));
}

ScreenPoint mapReport(const PanelRecord& panel)
{
    FpuSaveArea interrupted;
    fpuSave(interrupted);
    int x = reportX(panel.packet), y = reportY(panel.packet);
    // Orientations 1..3 are quarter turns, each taking (x, y) to
    // (RAW_MAX - y, x); other codes leave the axes.
    int16_t turns = panel.orientation >= 0 && panel.orientation < 4 ? panel.orientation : 0;
    for (; turns; --turns) {
        int t = x;
        x = RAW_MAX - y;
        y = t;
    }
    ScreenPoint at{mapAxis(x, panel.llX, panel.urX, false), mapAxis(y, panel.llY, panel.urY, true)};
    fpuRestore(interrupted);
    return at;
}

void takeWaitingBytes()
{
    for (PanelRecord* p = panelList.get(); p; p = Near<PanelRecord>{p->next}.get())
        onPanelData(uint16_t(p->handle));
}

uint16_t onPanelData(uint16_t handle)
{
    if (panelBusy)
        return 0;
    // The walk lets no interrupt in, so the flag can wait for a panel.
    PanelRecord* panel = panelOfHandle(handle);
    if (!panel)
        return 0;
    panelBusy = 1;

    // The port interrupt and the timer tick call with interrupts off;
    // processing runs with them on, so that the other panel's port is served
    // meanwhile, and they are off again for the return.
    int16_t n = portRead(int16_t(handle), receiveBuffer, RECEIVE_BUFFER_SIZE);
    if (n > 0 && captureLink.enabled && captureLink.portId == panel->portId)
        captureAppend(uint16_t(n));
    uint16_t outside = openEntryReserve(portStackReserve());
    sti();

    for (int16_t i = 0; i < n; ++i)
        if (reportCollect(panel->packet, &panel->packetCount, receiveBuffer[i]))
            processReport(*panel);
    cli();
    closeEntryReserve(outside);
    panelBusy = 0;
    // A full buffer may have left more in the queue.
    return n < RECEIVE_BUFFER_SIZE ? uint16_t(REPORT_SIZE - panel->packetCount) : 0;
}
