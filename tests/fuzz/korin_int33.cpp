// Fuzz target for KORIN's INT 33h interface: KORIN installed in the simulated
// PC with controllers on its ports, and a client that makes any sequence of
// INT 33h calls (AX 00h..40h and 5A4Fh..5A60h, any BX, CX, DX, SI, DI, ES,
// BP, DS) while touch bytes arrive on the panels' lines, writes the mapping
// and mode fields as NOLDA and touchdiag do, installs an event handler and
// an arm callback that call INT 33h themselves, and starts KORIN a second
// time (with and without -i). Besides ASan and UBSan it checks, after every
// step:
//  - each byte of memory that changed lies in text memory, the BIOS tick
//    count, or a caller buffer that a function names: the save buffer of
//    16h, the capture area of 5A5Bh, the indicator bytes of 5A5Eh (KORIN's
//    own image is apart from this memory in the simulation);
//  - a call returns exactly the registers its function has as results, so an
//    unsupported call returns every register as passed, and SI, DI, BP, DS
//    come back from every call;
//  - no client routine runs inside a mouse call: a report processed there
//    runs the client's handler, whose own INT 33h then overwrites the
//    RegBlock of the call in progress;
//  - a cursor that a touch moved lies inside the bounds;
//  - after a second KORIN, each panel's bytes still reach the resident one.
// The simulation runs the INT 33h entry on the host stack: the caller's
// SS:SP, which the DOS entry keeps just above the register frame, are not
// modelled; ASan guards that frame instead.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "api/korin_api.h"
#include "driver/state.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "sim/controller_link.h"
#include "sim/instances.h"
#include "sim/kbc8042.h"
#include "sim/machine.h"
#include "sim/uart8250.h"

// KORIN's main, which the simulated DOS starts.
int korinMain(int argc, char** argv, char** envp);

namespace {

constexpr uint16_t CLIENT_SEGMENTS = 0xE000;

int step; // of the input being run, for the messages
// KORIN_INT33_TRACE=1 in the environment: each call and touch on stderr,
// to read a finding's input.
const bool TRACE = getenv("KORIN_INT33_TRACE") != nullptr;

#define REQUIRE(c) ((c) ? (void)0 : fail(#c, __LINE__))
[[noreturn]] void fail(const char* what, int line)
{
    fprintf(stderr, "korin_int33: step %d: %s (line %d)\n", step, what, line);
    abort();
}

struct Source {
    virtual uint8_t u8() = 0;
    uint16_t u16() { return uint16_t(u8() | u8() << 8); }
};

struct Bytes : Source {
    Bytes(const uint8_t* data, size_t size) : data(data), size(size) {}
    uint8_t u8() override { return at < size ? data[at++] : 0; }
    bool empty() const { return at >= size; }
    const uint8_t* data;
    size_t size, at = 0;
};

// What the client's routines do is drawn from here, not from the input: how
// often they run depends on the driver.
struct Random : Source {
    uint8_t u8() override
    {
        state = state * 1103515245u + 12345u;
        return uint8_t(state >> 16);
    }
    uint32_t state = 1;
};

// What the client's event handler or arm callback does when it runs.
enum RoutineAction : uint8_t { ROUTINE_RETURNS, ROUTINE_GETS_POSITION, ROUTINE_HIDES_AND_SHOWS, ROUTINE_CALLS_ANY };

const uint32_t MEMORY_BYTES = 0x110000;
const uint32_t TEXT_MEMORY_FIRST = 0xB0000, TEXT_MEMORY_END = 0xC0000; // B000h and B800h windows
const uint32_t BIOS_TICKS_FIRST = 0x46C, BIOS_TICKS_END = 0x471;       // count and midnight flag
// Where clients' buffers lie (clientSegment): above the video memory, where
// the simulated PC has plain memory and DOS keeps nothing.
const uint32_t CLIENT_MEMORY_FIRST = 0xE0000, CLIENT_MEMORY_END = 0xF8000;
const uint32_t DOS_MEMORY_FIRST = 0x7000, DOS_MEMORY_END = 0xA0000;
const sim::Time LINE_QUIET = 500 * sim::MS;
// A port calls KORIN once a report could be complete; a byte it holds back
// reaches the driver at the next timer tick, within this.
const sim::Time TIMER_TICK = 55 * sim::MS;

uint32_t linear(FarPtr p) { return uint32_t(p.segment) * 16 + p.offset; }

// Bytes at a far address. The save buffer's offset wraps in its segment as
// the CPU's does; a capture area ends at its segment's end, where no client's
// buffer wraps around.
struct Area {
    FarPtr start;
    uint32_t size;
    bool wraps;
    bool holds(uint32_t address) const
    {
        uint32_t base = uint32_t(start.segment) * 16;
        if (address < base || address >= base + 0x10000)
            return false;
        if (!wraps && address < base + start.offset)
            return false;
        return uint16_t(address - base - start.offset) < size;
    }
};

// A buffer segment as a client may pass it, kept off the vector table, the
// BIOS data and DOS with its memory control blocks (which a client's own
// buffer does not overlap): every byte of it in client memory.
uint16_t clientSegment(uint16_t segment) { return uint16_t(CLIENT_SEGMENTS + segment % 0x800); }

class Client {
public:
    Client(sim::Machine& m, Bytes& in) : m(m), in(in)
    {
        handler = m.systemRoutine("client event handler", [this](Regs&) { clientRoutine(handlerAction); });
        armRoutine = m.systemRoutine("client arm callback", [this](Regs&) { clientRoutine(armAction); });
        // Memory full of bytes the driver is unlikely to write by chance, so
        // that a stray write shows as a change.
        static const std::vector<uint8_t> pattern = [] {
            Random fill;
            std::vector<uint8_t> bytes(CLIENT_MEMORY_END - CLIENT_MEMORY_FIRST);
            for (uint8_t& b : bytes)
                b = fill.u8();
            return bytes;
        }();
        memcpy(m.physical(CLIENT_MEMORY_FIRST), pattern.data(), pattern.size());
        snapshot.assign(m.physical(0), m.physical(0) + MEMORY_BYTES);
    }

    // The resident driver's answers and records, as a client finds them.
    void findKorin()
    {
        Regs r = call(PRIV_IDENTIFY);
        REQUIRE(r.ax == ANS_IDENTIFY);
        r = call(PRIV_PANEL_LIST);
        REQUIRE(r.ax == ANS_PANEL_LIST && r.bx != 0);
        korin = r.dx;
        for (uint16_t p = r.bx; p != 0 && panels.size() < PORT_ID_COUNT;
             p = read16(farPtr(korin, uint16_t(p + offsetof(PanelRecord, next)))))
            panels.push_back(p);
        r = call(PRIV_GET_MODE_BLOCK);
        REQUIRE(r.ax == ANS_MODE_BLOCK && r.dx == korin);
        modeBlock = r.bx;
        checkMemory();
    }

    void run()
    {
        while (!in.empty()) {
            ++step;
            uint8_t op = in.u8();
            switch (op % 16) {
            case 0: case 1: case 2: case 3: case 4: case 5: case 6:
                mouseCall(in);
                break;
            case 7: case 8:
                serialBytes(op >> 4, false);
                break;
            case 9:
                serialBytes(op >> 4, true);
                break;
            case 10:
                auxBytes(op >> 4);
                break;
            case 11:
                if (op & 0x80)
                    secondKorin(op & 0x40 ? "KORIN -i" : "KORIN");
                else
                    wait(in.u8());
                break;
            case 12:
                setInterrupts(!interrupts);
                break;
            case 13:
                writeMapping();
                break;
            case 14:
                writeModeParameters();
                break;
            case 15:
                emptyCapture();
                break;
            }
            checkMemory();
        }
        setInterrupts(true);
        ++step;
        REQUIRE(call(PRIV_IDENTIFY).ax == ANS_IDENTIFY);
        checkMemory();
    }

private:
    // One INT 33h call from the client's registers as the input gives them,
    // buffers and code addresses made ones a client can pass.
    void mouseCall(Source& from)
    {
        uint16_t pick = from.u16() % (0x41 + 0x12);
        uint16_t ax = uint16_t(pick < 0x41 ? pick : 0x5A4F + (pick - 0x41));
        Regs r{};
        r.ax = ax;
        r.bx = from.u16();
        r.cx = from.u16();
        r.dx = from.u16();
        r.si = from.u16();
        r.di = from.u16();
        r.es = from.u16();
        r.bp = from.u16();
        r.ds = from.u16();
        r.flags = 0x0002;
        uint8_t choice = from.u8();
        switch (ax) {
        case 0x0C: // ES:DX = handler
            setCode(r.es, r.dx, choice & 1 ? handler : FarCode{0, 0});
            handlerAction = RoutineAction(choice >> 1 & 3);
            break;
        case 0x16:
            r.es = clientSegment(r.es);
            allowed.push_back(Area{farPtr(r.es, r.dx), SAVE_BUFFER_SIZE, true});
            lastSave = farPtr(r.es, r.dx);
            saved = true;
            break;
        case 0x17:
            r.es = clientSegment(r.es);
            fillRestoreBuffer(from, farPtr(r.es, r.dx), choice);
            break;
        case PRIV_ARM_RIGHT_BUTTON: // DX:BX = routine
            setCode(r.dx, r.bx, choice & 1 ? armRoutine : FarCode{0, 0});
            armAction = RoutineAction(choice >> 1 & 3);
            break;
        case PRIV_CAPTURE_ON: // CX = port id, DX:BX = CaptureBuffer, count as the client starts it
            if (!(choice & 0x10))
                r.cx %= PORT_ID_COUNT;
            r.dx = clientSegment(r.dx);
            write16(farPtr(r.dx, r.bx), choice & 1 ? 0 : choice & 2 ? uint16_t(choice * 0x0101) : uint16_t(choice << 3));
            break;
        case PRIV_CAPTURE_OFF: // CX = port id
            if (!(choice & 1))
                r.cx %= PORT_ID_COUNT;
            break;
        case PRIV_SEND_FRAME: // DX:BX = bytes, CL = length, CH = handle
            r.dx = clientSegment(r.dx);
            if (!(choice & 1))
                r.cx = uint16_t(((r.cx >> 8) % panels.size()) << 8 | (r.cx & 0xFF));
            break;
        case PRIV_SET_INDICATOR: // visible DX:BX, letter DX:CX
            r.dx = clientSegment(r.dx);
            break;
        case PRIV_PANEL_COMMAND_C: case PRIV_PANEL_COMMAND_B: case PRIV_PANEL_COMMAND_A:
            if (!(choice & 1))
                r.cx %= 4;
            break;
        }
        Regs out = call(r);
        if (TRACE)
            fprintf(stderr, "%d:%*s INT 33h AX=%04X BX=%04X CX=%04X DX=%04X SI=%04X DI=%04X ES=%04X -> AX=%04X BX=%04X CX=%04X DX=%04X ES=%04X\n",
                    step, 2 * routineDepth, "", r.ax, r.bx, r.cx, r.dx, r.si, r.di, r.es, out.ax, out.bx, out.cx, out.dx, out.es);
        checkResults(r, out);
        if (ax == PRIV_CAPTURE_ON) {
            capture = Area{farPtr(r.dx, r.bx), CAPTURE_DATA_OFFSET + CAPTURE_CAPACITY, false};
            capturePort = r.cx;
            captureOn = true;
            allowed.push_back(capture);
        }
        if (ax == PRIV_CAPTURE_OFF && out.ax == ANS_DONE)
            captureOn = false;
        if (ax == PRIV_SET_INDICATOR) {
            indicator[0] = Area{farPtr(r.dx, r.bx), 1, false};
            indicator[1] = Area{farPtr(r.dx, r.cx), 1, false};
            indicatorOn = true;
            allowed.insert(allowed.end(), indicator, indicator + 2);
        }
        // Calls that put the cursor anywhere or move the bounds past it.
        if (ax == 0x00 || ax == 0x04 || ax == 0x07 || ax == 0x08 || ax == 0x17 || ax == 0x21)
            cursorSet = true;
    }

    Regs call(uint16_t ax)
    {
        Regs r{};
        r.ax = ax;
        return call(r);
    }

    // INT 33h with the interrupt flag as the client has it; inside marks the
    // time the driver's entry runs.
    Regs call(Regs r)
    {
        FarCode vector = m.getVectorOf(MOUSE_VECTOR);
        bool enabled = m.interruptFlag();
        m.setInterruptFlag(false);
        ++inside;
        m.callFar(vector, r, true);
        --inside;
        m.setInterruptFlag(enabled);
        return r;
    }

    void checkResults(const Regs& in, const Regs& out)
    {
        REQUIRE(out.si == in.si && out.di == in.di && out.bp == in.bp && out.ds == in.ds);
        REQUIRE(out.flags == in.flags);
        uint16_t ax = in.ax;
        bool changesBx = false, changesCx = false, changesDx = false, changesAx = false;
        switch (ax) {
        case 0x00: case 0x21:
            REQUIRE(out.ax == 0xFFFF && out.bx == 2);
            changesAx = changesBx = true;
            break;
        case 0x03:
            REQUIRE(out.bx <= 3);
            changesBx = changesCx = changesDx = true;
            break;
        case 0x05: case 0x06:
            if (in.bx <= 1) {
                REQUIRE(out.ax <= 3);
                changesAx = changesBx = changesCx = changesDx = true;
            }
            break;
        case 0x15:
            REQUIRE(out.bx == SAVE_BUFFER_SIZE);
            changesBx = true;
            break;
        case PRIV_IDENTIFY:
            REQUIRE(out.ax == ANS_IDENTIFY);
            changesAx = true;
            break;
        case PRIV_PANEL_COMMAND_C: case PRIV_PANEL_COMMAND_B: case PRIV_PANEL_COMMAND_A:
            REQUIRE(out.ax <= 3 || out.ax == 0xFFFF);
            changesAx = true;
            break;
        case PRIV_RESERVED_4: case PRIV_RESERVED_7: case PRIV_RESERVED_8:
            REQUIRE(out.ax == ax - PRIV_FIRST);
            changesAx = true;
            break;
        case PRIV_PANEL_LIST:
            REQUIRE(out.ax == ANS_PANEL_LIST && out.dx == korin && out.bx == panels.front());
            changesAx = changesBx = changesDx = true;
            break;
        case PRIV_GET_MODE_BLOCK:
            REQUIRE(out.ax == ANS_MODE_BLOCK && out.dx == korin && out.bx == modeBlock);
            changesAx = changesBx = changesDx = true;
            break;
        case PRIV_ARM_RIGHT_BUTTON:
            REQUIRE(out.ax == ANS_ARMED);
            changesAx = true;
            break;
        case PRIV_CAPTURE_ON:
            REQUIRE(out.ax == ANS_DONE);
            changesAx = true;
            break;
        case PRIV_CAPTURE_OFF:
            REQUIRE(out.ax == ANS_DONE || out.ax == ANS_NOT_CAPTURING);
            REQUIRE((out.ax == ANS_DONE) == (captureOn && in.cx == capturePort) || !captureOn);
            changesAx = true;
            break;
        case PRIV_SEND_FRAME:
            REQUIRE(out.ax == ANS_DONE);
            changesAx = true;
            break;
        }
        REQUIRE(changesAx || out.ax == in.ax);
        REQUIRE(changesBx || out.bx == in.bx);
        REQUIRE(changesCx || out.cx == in.cx);
        REQUIRE(changesDx || out.dx == in.dx);
        REQUIRE(out.es == in.es);
    }

    // The client's event handler and arm callback: never inside a mouse
    // call; they may call INT 33h themselves.
    void clientRoutine(RoutineAction action)
    {
        bool outsideMouseCall = inside == 0;
        REQUIRE(outsideMouseCall);
        if (routineDepth > 0)
            return;
        ++routineDepth;
        switch (action) {
        case ROUTINE_RETURNS:
            break;
        case ROUTINE_GETS_POSITION:
            checkResults(Regs{3}, call(3));
            break;
        case ROUTINE_HIDES_AND_SHOWS:
            checkResults(Regs{2}, call(2));
            checkResults(Regs{1}, call(1));
            break;
        case ROUTINE_CALLS_ANY:
            mouseCall(random);
            break;
        }
        --routineDepth;
    }

    void setCode(uint16_t& segment, uint16_t& offset, FarCode code)
    {
        segment = code.segment;
        offset = code.offset;
    }

    // A save buffer from the input, or the last one saved, with a handler a
    // client can have.
    void fillRestoreBuffer(Source& from, FarPtr at, uint8_t choice)
    {
        if (!(choice & 2) || !saved) {
            uint16_t seed = from.u16();
            for (uint16_t i = 0; i < SAVE_BUFFER_SIZE; ++i) {
                seed = uint16_t(seed * 25173u + 13849u);
                m.write8(farAdd(at, i), uint8_t(seed >> 8));
            }
        } else if (linear(lastSave) != linear(at)) {
            for (uint16_t i = 0; i < SAVE_BUFFER_SIZE; ++i)
                m.write8(farAdd(at, i), m.read8(farAdd(lastSave, i)));
        }
        FarCode code = choice & 4 ? handler : FarCode{0, 0};
        uint16_t field = offsetof(SaveBuffer, state) + offsetof(MouseState, eventHandler);
        write16(farAdd(at, field), code.offset);
        write16(farAdd(at, uint16_t(field + 2)), code.segment);
        refresh(at, SAVE_BUFFER_SIZE);
    }

    // Raw bytes or one well-formed report on COM1 or COM2, each byte given
    // the line time of the UART's rate (or none: an overrun).
    void serialBytes(uint8_t which, bool report)
    {
        int uart = which & 1;
        std::vector<uint8_t> bytes;
        if (report) {
            uint16_t x = in.u16() & 0x3FFF, y = in.u16() & 0x3FFF;
            bytes = {uint8_t(0x80 | (which & 2 ? 0x10 : 0)), uint8_t(x >> 7), uint8_t(x & 0x7F),
                     uint8_t(y >> 7), uint8_t(y & 0x7F)};
        } else {
            for (int n = 1 + in.u8() % 12; n > 0; --n)
                bytes.push_back(in.u8());
        }
        uint32_t baud = m.uart(uart).baud();
        bool paced = !(which & 4) && baud != 0;
        if (TRACE) {
            fprintf(stderr, "%d: COM%d%s", step, uart + 1, paced ? "" : " (unpaced)");
            for (uint8_t b : bytes)
                fprintf(stderr, " %02X", b);
            fprintf(stderr, "\n");
        }
        for (uint8_t b : bytes) {
            m.uart(uart).receive(b, baud);
            touchStep(paced ? 10 * sim::SECOND / baud : 0);
        }
    }

    void auxBytes(uint8_t which)
    {
        for (int n = 1 + which % 6; n > 0; --n) {
            uint8_t b = in.u8();
            if (TRACE)
                fprintf(stderr, "%d: PS2 %02X\n", step, b);
            m.kbc().auxSend(b);
            touchStep(sim::Kbc8042::WIRE_TIME + 100 * sim::US);
        }
    }

    void wait(uint8_t ms)
    {
        if (TRACE)
            fprintf(stderr, "%d: wait %u ms\n", step, ms);
        touchStep(sim::Time(ms) * sim::MS);
    }

    // Lets time pass (interrupts served if the client has them enabled) and
    // checks the cursor where a touch may have moved it.
    void touchStep(sim::Time duration)
    {
        MouseState before = korinMouseState();
        cursorSet = false;
        m.wait(duration);
        MouseState after = korinMouseState();
        if (!cursorSet && (after.curX != before.curX || after.curY != before.curY)) {
            REQUIRE(after.curX >= after.minX && after.curX <= after.maxX);
            REQUIRE(after.curY >= after.minY && after.curY <= after.maxY);
        }
    }

    // A second start of KORIN finds the resident one and leaves it working:
    // -i opens each panel's port beside it and gives it back. With interrupts
    // enabled, a sync byte on each panel then reaches the resident driver,
    // once the bytes a controller still had to send (the answer to a
    // command, each PS/2 byte a millisecond on the wire) are in, within a
    // timer tick.
    void secondKorin(const char* command)
    {
        if (TRACE)
            fprintf(stderr, "%d: %s\n", step, command);
        sim::RunResult r = m.run(command);
        REQUIRE(r.started && !r.resident && r.exitCode == 0);
        // DOS's memory control blocks in conventional memory, which the
        // second start took and gave back.
        for (uint32_t a = DOS_MEMORY_FIRST; a < DOS_MEMORY_END; ++a)
            snapshot[a] = *m.physical(a);
        REQUIRE(r.output.find("Driver already installed") != std::string::npos ||
                r.output.find("Current Mode: [") != std::string::npos);
        if (!interrupts)
            return;
        touchStep(LINE_QUIET);
        for (uint16_t record : panels) {
            uint16_t portId = read16(farPtr(korin, uint16_t(record + offsetof(PanelRecord, portId))));
            if (portId == PORT_ID_PS2)
                m.kbc().auxSend(0x80);
            else
                m.uart(portId).receive(0x80, m.uart(portId).baud());
            touchStep(sim::Kbc8042::WIRE_TIME + sim::MS);
            touchStep(TIMER_TICK);
            uint16_t collected = read16(farPtr(korin, uint16_t(record + offsetof(PanelRecord, packetCount))));
            if (TRACE)
                fprintf(stderr, "%d: sync byte on port id %u: %u report bytes collected\n", step, portId, collected);
            REQUIRE(collected == 1);
        }
    }

    void setInterrupts(bool enabled)
    {
        if (TRACE)
            fprintf(stderr, "%d: interrupts %s\n", step, enabled ? "on" : "off");
        interrupts = enabled;
        m.setInterruptFlag(enabled);
    }

    // NOLDA's store of a calibration: five fields, interrupts disabled.
    void writeMapping()
    {
        uint16_t record = panels[in.u8() % panels.size()];
        if (TRACE)
            fprintf(stderr, "%d: mapping of the record at %04X written\n", step, record);
        bool enabled = m.interruptFlag();
        m.setInterruptFlag(false);
        for (uint16_t field = offsetof(PanelRecord, llX); field <= offsetof(PanelRecord, orientation); field += 2)
            write16(farPtr(korin, uint16_t(record + field)), field == offsetof(PanelRecord, orientation) ? in.u8() : in.u16());
        m.setInterruptFlag(enabled);
    }

    // touchdiag's mouse mode settings: the five parameter fields.
    void writeModeParameters()
    {
        if (TRACE)
            fprintf(stderr, "%d: mode parameters written\n", step);
        bool enabled = m.interruptFlag();
        m.setInterruptFlag(false);
        write16(farPtr(korin, modeBlock), in.u8() % 4);
        for (uint16_t field = offsetof(MouseModeBlock, selectDelay); field <= offsetof(MouseModeBlock, inPlaceY); field += 2)
            write16(farPtr(korin, uint16_t(modeBlock + field)), in.u8() & 0x80 ? in.u16() : in.u8() % 40);
        m.setInterruptFlag(enabled);
    }

    // touchdiag's terminal takes the captured bytes out.
    void emptyCapture()
    {
        if (!captureOn)
            return;
        bool enabled = m.interruptFlag();
        m.setInterruptFlag(false);
        write16(capture.start, 0);
        refresh(capture.start, 2);
        m.setInterruptFlag(enabled);
    }

    MouseState korinMouseState()
    {
        MouseState s;
        uint8_t* bytes = reinterpret_cast<uint8_t*>(&s);
        FarPtr at = farPtr(korin, nearOffsetOf(&mouseState));
        for (uint16_t i = 0; i < sizeof s; ++i)
            bytes[i] = m.read8(farAdd(at, i));
        return s;
    }

    bool mayWrite(uint32_t address) const
    {
        if (address >= TEXT_MEMORY_FIRST && address < TEXT_MEMORY_END)
            return true;
        if (address >= BIOS_TICKS_FIRST && address < BIOS_TICKS_END)
            return true;
        for (const Area& a : allowed)
            if (a.holds(address))
                return true;
        return false;
    }

    // Every byte that changed since the last step lies where a write is
    // allowed: the capture area and indicator bytes registered when the step
    // began, and the buffers that its calls named (a capture area or
    // indicator bytes given up during the step may still have been written
    // before).
    void checkMemory()
    {
        const uint8_t* now = m.physical(0);
        for (uint32_t block = 0; block < MEMORY_BYTES; block += 256) {
            if (memcmp(now + block, snapshot.data() + block, 256) == 0)
                continue;
            for (uint32_t a = block; a < block + 256; ++a) {
                if (now[a] == snapshot[a])
                    continue;
                if (!mayWrite(a)) {
                    fprintf(stderr, "korin_int33: step %d: byte at %05X changed from %02X to %02X\n", step, a,
                            snapshot[a], now[a]);
                    abort();
                }
                snapshot[a] = now[a];
            }
        }
        allowed.clear();
        if (captureOn)
            allowed.push_back(capture);
        if (indicatorOn)
            allowed.insert(allowed.end(), indicator, indicator + 2);
    }

    // The client's own writes are not the driver's.
    void refresh(FarPtr at, uint16_t n)
    {
        for (uint16_t i = 0; i < n; ++i) {
            uint32_t a = linear(farAdd(at, i));
            snapshot[a] = *m.physical(a);
        }
    }

    uint16_t read16(FarPtr p) { return uint16_t(m.read8(p) | m.read8(farAdd(p, 1)) << 8); }
    void write16(FarPtr p, uint16_t v)
    {
        m.write8(p, uint8_t(v));
        m.write8(farAdd(p, 1), uint8_t(v >> 8));
        if (p.segment != korin)
            refresh(p, 2);
    }

    sim::Machine& m;
    Bytes& in;
    FarCode handler{}, armRoutine{};
    RoutineAction handlerAction = ROUTINE_RETURNS, armAction = ROUTINE_RETURNS;
    Random random;
    uint16_t korin = 0, modeBlock = 0;
    std::vector<uint16_t> panels;
    std::vector<uint8_t> snapshot;
    std::vector<Area> allowed; // during this step
    FarPtr lastSave{};
    bool saved = false;
    Area capture{}, indicator[2]{};
    uint16_t capturePort = 0;
    bool captureOn = false, indicatorOn = false;
    bool interrupts = true;
    bool cursorSet = false; // a call of this step set the cursor or the bounds
    int inside = 0, routineDepth = 0;
};

// Drive C: for every input of a process (a fresh one per input would cost a
// third of the time); each input starts without a korin.ini.
class DriveC {
public:
    DriveC()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "korin_int33.XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            abort();
        path_ = pattern;
    }
    ~DriveC() { std::filesystem::remove_all(path_); }
    const std::string& empty()
    {
        std::filesystem::remove(path_ + "/korin.ini");
        return path_;
    }

private:
    std::string path_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bytes in(data, size);
    step = 0;
    uint8_t setup = in.u8();
    sim::Config config;
    const uint8_t VIDEO_MODES[] = {3, 7, 0x6E, 6};
    config.videoMode = VIDEO_MODES[setup & 3];
    static DriveC driveC;
    config.driveC = driveC.empty();
    sim::Machine m(config);
    m.addProgram("KORIN", korinMain, "C:\\");
    std::vector<std::unique_ptr<sim::ControllerLink>> links;
    links.push_back(std::make_unique<sim::ControllerLink>(m, 0));
    if (setup & 4)
        links.push_back(std::make_unique<sim::ControllerLink>(m, 1));
    if (setup & 8)
        links.push_back(std::make_unique<sim::ControllerLink>(m, emu::Controller::Config{}));
    sim::RunResult r = m.run("KORIN");
    REQUIRE(r.resident);

    Client client(m, in);
    client.findKorin();
    client.run();
    return 0;
}
