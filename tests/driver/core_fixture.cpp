// INT 33h points at KORIN's own entry, so the services and private
// functions are reached through a real INT 33h call with its registers.
#include "tests/driver/core_fixture.h"

#include "driver/buttons.h"
#include "driver/install.h"
#include "driver/report.h"
#include "pc/cpu.h"
#include "port/port.h"
#include "tests/mouse_call.h"

namespace core {

std::vector<Event> events;
int armCalls;
std::vector<uint8_t> written[PORT_ID_COUNT];
bool refuseWrites;
std::function<void()> handlerAction;

namespace {

uint16_t portIdOf(const char* name)
{
    std::string n(name);
    return n == "COM1" ? PORT_ID_COM1 : n == "COM2" ? PORT_ID_COM2 : PORT_ID_PS2;
}

int16_t fakeOpen(const char* name, uint16_t, PortRecord* record)
{
    record->driverData = uint16_t(portIdOf(name) + 1);
    return 0;
}
int16_t fakeClose(PortRecord*) { return 0; }
int16_t fakeWrite(PortRecord* record, const uint8_t* bytes, uint16_t count)
{
    if (refuseWrites)
        return -1;
    auto& out = written[record->driverData - 1];
    out.insert(out.end(), bytes, bytes + count);
    return int16_t(count);
}
int16_t fakeIoctl(PortRecord*, uint16_t, uint16_t, uint16_t) { return 0; }
const PortOps FAKE_PORT = {fakeOpen, fakeClose, fakeWrite, fakeIoctl};

PC_ENTRY_STACK(testStack, 512);

void clientEventHandler(EntryFrame& frame)
{
    events.push_back(Event{frame.ax(), frame.bx(), frame.cx(), frame.dx(), frame.si(), frame.di()});
    if (handlerAction)
        handlerAction();
}
PC_FAR_ENTRY(clientEventEntry, clientEventHandler, testStack);

void clientArmCallback(EntryFrame&) { ++armCalls; }
PC_FAR_ENTRY(clientArmEntry, clientArmCallback, testStack);

} // namespace

FarCode eventHandlerAddress() { return PC_ENTRY_ADDRESS(clientEventEntry); }
FarCode armCallbackAddress() { return PC_ENTRY_ADDRESS(clientArmEntry); }

std::vector<uint8_t> report(bool touching, uint16_t x, uint16_t y)
{
    uint16_t x14 = uint16_t(x << 3), y14 = uint16_t(y << 3);
    return {uint8_t(0x80 | (touching ? 0x10 : 0)), uint8_t(x14 >> 7), uint8_t(x14 & 0x7F), uint8_t(y14 >> 7),
            uint8_t(y14 & 0x7F)};
}

DriverFixture::DriverFixture() : DriverFixture(sim::Config{}) {}

DriverFixture::DriverFixture(sim::Config config) : m(config)
{
    events.clear();
    armCalls = 0;
    for (auto& w : written)
        w.clear();
    refuseWrites = false;
    handlerAction = nullptr;
    portRegister("COM", &FAKE_PORT);
    portRegister("PS2", &FAKE_PORT);
    modeBlock.mode = MODE_NORMAL;
    modeBlock.selectDelay = 32;
    modeBlock.clickDelay = 32;
    modeBlock.inPlaceX = 8;
    modeBlock.inPlaceY = 8;
    hookMouse(); // INT 33h with its self-reset, and the timer tick
}

// As installation opens a panel; the new record heads the list.
PanelRecord* DriverFixture::addPanel(uint16_t portId)
{
    EXPECT_EQ(openPanel(portId, 0), 0);
    return panelList.get();
}

void DriverFixture::queueBytes(PanelRecord* panel, const std::vector<uint8_t>& bytes)
{
    ByteQueue* q = portRecordOf(panel->handle)->rxQueue.get();
    for (uint8_t b : bytes)
        ASSERT_EQ(queuePut(q, b), 0);
}

void DriverFixture::receive(PanelRecord* panel, const std::vector<uint8_t>& bytes)
{
    queueBytes(panel, bytes);
    InterruptGuard portInterrupt; // the context the port's interrupt calls from
    onPanelData(uint16_t(panel->handle));
}

void DriverFixture::stage(int16_t sx, int16_t sy, bool touching)
{
    buttonStage(ScreenPoint{sx, sy}, touching);
}

void DriverFixture::pressAt(uint16_t b, int16_t sx, int16_t sy)
{
    modeBlock.touchButton = b;
    pressButton(ScreenPoint{sx, sy});
}

void DriverFixture::releaseAt(uint16_t b, int16_t sx, int16_t sy)
{
    modeBlock.touchButton = b;
    releaseButton(ScreenPoint{sx, sy});
}

Regs DriverFixture::mouse(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx, uint16_t es, uint16_t si, uint16_t di)
{
    return ::mouse(ax, bx, cx, dx, es, si, di);
}

void DriverFixture::watchEvents(uint16_t mask)
{
    FarCode h = eventHandlerAddress();
    mouse(0x0C, 0, mask, h.offset, h.segment);
}

std::vector<uint16_t> DriverFixture::eventCodes() const
{
    std::vector<uint16_t> codes;
    for (const Event& e : events)
        codes.push_back(e.ax);
    return codes;
}

} // namespace core
