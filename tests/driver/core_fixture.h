// A simulated PC with KORIN's touch processing, INT 33h services and timer
// tick wired up as the resident driver has them, fake panel ports that record what the
// driver sends, and a small client (event handler, arm callback, memory).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/state.h"
#include "pc/interrupts.h"
#include "sim/machine.h"

namespace core {

// 5-byte report for raw coordinates 0..2047.
std::vector<uint8_t> report(bool touching, uint16_t x, uint16_t y);

struct Event {
    uint16_t ax, bx, cx, dx, si, di;
};

// The client's memory lives in plain conventional memory here.
constexpr uint16_t CLIENT_SEGMENT = 0x1000;

class DriverFixture : public ::testing::Test {
protected:
    DriverFixture();
    explicit DriverFixture(sim::Config config);

    // Opens the panel's port through the Port layer and links a new record
    // at the head of panelList, as start-up does.
    PanelRecord* addPanel(uint16_t portId);
    // Puts bytes into the panel port's receive queue.
    void queueBytes(PanelRecord* panel, const std::vector<uint8_t>& bytes);
    // Queues the bytes and runs the receive callback once.
    void receive(PanelRecord* panel, const std::vector<uint8_t>& bytes);
    void touch(PanelRecord* panel, uint16_t x, uint16_t y) { receive(panel, report(true, x, y)); }
    void lift(PanelRecord* panel, uint16_t x, uint16_t y) { receive(panel, report(false, x, y)); }
    // Reports straight into the button stage at a screen position.
    void stage(int16_t sx, int16_t sy, bool touching);
    // Presses or releases button b at a screen position as the stage does
    // for a touch with that button (touchButton is left at b).
    void pressAt(uint16_t b, int16_t sx, int16_t sy);
    void releaseAt(uint16_t b, int16_t sx, int16_t sy);

    Regs mouse(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, uint16_t es = 0,
               uint16_t si = 0, uint16_t di = 0);
    // Installs the test client's event handler for the mask.
    void watchEvents(uint16_t mask);
    std::vector<uint16_t> eventCodes() const;

    FarPtr client(uint16_t offset) const { return farPtr(CLIENT_SEGMENT, offset); }
    uint8_t peek(FarPtr p) { return m.read8(p); }
    uint16_t peek16(FarPtr p) { return uint16_t(m.read8(p) | m.read8(farAdd(p, 1)) << 8); }
    void poke(FarPtr p, uint8_t v) { m.write8(p, v); }
    void poke16(FarPtr p, uint16_t v) { m.write8(p, uint8_t(v)); m.write8(farAdd(p, 1), uint8_t(v >> 8)); }

    sim::Machine m;
};

// Host-side record of the fake ports and the client's far routines.
extern std::vector<Event> events;
extern int armCalls;
// Bytes written per port id; with refuseWrites set every write fails (-1).
extern std::vector<uint8_t> written[PORT_ID_COUNT];
extern bool refuseWrites;
// Run by the client's event handler after it recorded the event.
extern std::function<void()> handlerAction;

FarCode eventHandlerAddress();
FarCode armCallbackAddress();

} // namespace core
