// Touch processing in the port interrupt: report assembly per panel,
// orientation and mapping in floating point, bounds, conditional-off, cursor.
#include "driver/report.h"

#include "driver/buttons.h"
#include "driver/services.h"
#include "link/link.h"
#include "pc/cpu.h"
#include "pc/memory.h"
#include "port/port.h"

namespace {

double clampRaw(double v)
{
    if (v < 0)
        v = 0;
    if (v > RAW_MAX)
        v = RAW_MAX;
    return v;
}

PanelRecord* panelOfHandle(uint16_t handle)
{
    for (PanelRecord* p = panelList.get(); p; p = Near<PanelRecord>{p->next}.get())
        if (uint16_t(p->handle) == handle)
            return p;
    return nullptr;
}

bool inRegion(int16_t sx, int16_t sy)
{
    const MouseState& m = mouseState;
    return m.offLeft <= sx && sx <= m.offRight && m.offTop <= sy && sy <= m.offBottom;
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
    mapReport(panel);
    buttonStage(reportTouched(panel.packet));
    // Still the report's position: nothing the stage calls moves it.
    int16_t sx = stageX, sy = stageY;

    MouseState& m = mouseState;
    if (sx < m.minX || sx > m.maxX || sy < m.minY || sy > m.maxY)
        return;
    if (m.offActive && inRegion(sx, sy)) {
        m.offActive = 0;
        serviceTable[SERV_HIDE_CURSOR]();
    }
    // stageX, stageY again: reading them is cheaper than keeping sx, sy
    // across the hide call.
    m.prevX = m.curX;
    m.prevY = m.curY;
    if (m.curX != stageX || m.curY != stageY) {
        m.curX = stageX;
        m.curY = stageY;
        notifyEvent(EVENT_MOVED);
    }
    if (m.cursorShown) {
        serviceTable[SERV_HIDE_CURSOR]();
        serviceTable[SERV_SHOW_CURSOR]();
    }
}

} // namespace

// One axis of a report, raw 0..RAW_MAX, through the panel's mapping values
// (ll, and ur two words on) onto the virtual screen's extent: the height for
// the panel's y (fromBottom), which grows upwards while rows grow downwards,
// else the width. Every step stores a double, as the mapping values are
// defined. noinline keeps all of the floating point in here, and the
// extent, a global it reads, keeps the calls where mapReport makes them:
// between fpuSave and fpuRestore.
__attribute__((noinline)) int16_t mapAxis(int raw, const int16_t* ll, bool fromBottom)
{
    int lower = ll[0], upper = ll[2];
    double v = double(int16_t(upper - lower)) * raw / RAW_MAX + lower;
    v = v / 1000.0;
    v = RAW_MAX * v;
    v = clampRaw(v);
    double e = double(fromBottom ? screenHeight : screenWidth);
    double s = e * v / RAW_MAX;
    if (fromBottom)
        s = e - s;
    // v is clamped, so s lies between 0 and the extent: within 32 bits,
    // whatever extent a client's save buffer restored.
    return int16_t(int32_t(s));
}
static_assert(offsetof(PanelRecord, urX) == offsetof(PanelRecord, llX) + 4 &&
                  offsetof(PanelRecord, urY) == offsetof(PanelRecord, llY) + 4,
              "an axis' ur lies two words after its ll");

void mapReport(const PanelRecord& panel)
{
    FpuSaveArea interrupted;
    fpuSave(interrupted);
    int x = reportX(panel.packet), y = reportY(panel.packet);
    // Orientations 1..3 are quarter turns, each taking (x, y) to
    // (RAW_MAX - y, x); other codes leave the axes.
    for (uint16_t turns = panel.orientation < 4 ? panel.orientation : 0; turns; --turns) {
        int t = x;
        x = RAW_MAX - y;
        y = t;
    }
    stageX = mapAxis(x, &panel.llX, false);
    stageY = mapAxis(y, &panel.llY, true);
    fpuRestore(interrupted);
}

void onPanelData(uint16_t handle)
{
    if (panelBusy)
        return;
    panelBusy = 1;
    PanelRecord* panel = panelOfHandle(handle);
    if (!panel) {
        panelBusy = 0;
        return;
    }

    cli();
    int16_t n = portRead(int16_t(handle), receiveBuffer, RECEIVE_BUFFER_SIZE);
    if (n > 0 && captureLink.enabled && captureLink.portId == panel->portId)
        captureAppend(uint16_t(n));
    sti();

    for (int16_t i = 0; i < n; ++i)
        if (reportCollect(panel->packet, &panel->packetCount, receiveBuffer[i]))
            processReport(*panel);
    panelBusy = 0;
}
