// The simulated PC's BIOS: the vector table as the BIOS and DOS leave it,
// the data area, and the services the suite calls.
#include <algorithm>
#include <cstring>

#include "pc/bios.h"
#include "pc/hw/kbc8042.h"
#include "pc/hw/pic8259.h"
#include "pc/hw/vga.h"
#include "pc/interrupts.h"
#include "sim/font8x8.h"
#include "sim/machine_impl.h"

namespace sim {
namespace {

constexpr uint16_t BDA_VIDEO_MODE = 0x449;
constexpr uint16_t BDA_BREAK_FLAG = 0x471; // bit 7: Ctrl-Break was pressed
constexpr uint8_t BREAK_SEEN = 0x80;

// The text screen of the BIOS text modes, page 0.
constexpr uint8_t TEXT_ROWS = 25;
constexpr uint8_t KEEP_MEMORY = 0x80; // AL bit 7 of the mode set
constexpr uint8_t BLANK_ATTRIBUTE = 0x07;

bool isTextMode(uint8_t mode) { return mode <= 3 || mode == VIDEO_MODE_TEXT_MONO; }
uint32_t textBuffer(uint8_t mode) { return mode == VIDEO_MODE_TEXT_MONO ? 0xB0000 : 0xB8000; }
uint8_t textColumns(uint8_t mode) { return mode <= 1 ? 40 : 80; }

// Where the 8x8 font sits: the EGA/VGA BIOS keeps all 256 characters in
// its ROM, names the halves through INT 10h AX=1130h and points the INT 1Fh
// vector at the upper one; the PC BIOS keeps characters 0..127 at a fixed
// address and leaves INT 1Fh at 0:0 for a program to fill. Where real
// BIOSes differ: the glyphs are the simulator's own; the 8x14 and 8x16
// fonts, the other 1130h answers and the INT 43h vector are not offered.
constexpr uint16_t VIDEO_ROM_SEGMENT = 0xC000;
constexpr uint16_t VIDEO_ROM_FONT_OFFSET = 0x0100;
constexpr uint16_t FONT_HALF_BYTES = 128 * 8;
constexpr uint16_t VIDEO_ROM_UPPER_FONT_OFFSET = VIDEO_ROM_FONT_OFFSET + FONT_HALF_BYTES;
constexpr uint32_t PC_BIOS_FONT_ADDRESS = 0xFFA6E;
constexpr uint8_t FONT_8x8_LOW_HALF = 0x03;  // BH of INT 10h AX=1130h
constexpr uint8_t FONT_8x8_HIGH_HALF = 0x04;
constexpr uint8_t FONT_8x8_UPPER_VECTOR = 0x1F;
constexpr uint16_t EGA_COLOUR_256K = 0x0003;        // BH = 0 colour, BL = 3 256 KiB
constexpr uint16_t EGA_SWITCHES_ENHANCED = 0x0009;  // enhanced colour display

void endOfInterrupt(Machine& m, int irq)
{
    if (irq >= 8)
        m.out(PIC_SLAVE_COMMAND, PIC_EOI);
    m.out(PIC_MASTER_COMMAND, PIC_EOI);
}

// Set-1 scan codes of the keys the tests type, for the keyboard interrupt.
uint16_t keyOfScanCode(uint8_t scan)
{
    static const char row[] = "\0\x1b" "1234567890-=\b\tqwertyuiop[]\r\0asdfghjkl;'`\0\\zxcvbnm,./";
    uint8_t ascii = scan < sizeof row - 1 ? uint8_t(row[scan]) : 0;
    return uint16_t(scan << 8 | ascii);
}

void setCarry(Regs& r, bool carry)
{
    r.flags = carry ? uint16_t(r.flags | FLAG_CARRY) : uint16_t(r.flags & ~FLAG_CARRY);
}

} // namespace

void Machine::Impl::installBios()
{
    Machine& m = machine;
    const Config& cfg = m.config();

    // Hardware interrupt handlers that only acknowledge, like the BIOS's own.
    for (int irq = 0; irq < 16; ++irq) {
        if (irq == TIMER_IRQ || irq == KBC_IRQ_KEYBOARD)
            continue;
        FarCode handler = m.systemRoutine("irq" + std::to_string(irq), [&m, irq](Regs&) { endOfInterrupt(m, irq); });
        m.setVectorOf(irqVector(uint16_t(irq)), handler);
    }
    // The timer's tick as the PC BIOS handles it: the user tick (INT 1Ch,
    // a bare return until a program hooks it) is called before the end of
    // interrupt, so that no lower request line gets through while it runs.
    // The tick count itself follows the clock (updateTicks).
    m.setVectorOf(USER_TIMER_TICK_VECTOR, m.systemRoutine("int1c", [](Regs&) {}));
    m.setVectorOf(irqVector(TIMER_IRQ), m.systemRoutine("timer", [this, &m](Regs&) {
        updateTicks();
        Regs tick{};
        m.callFar(vectorTarget(USER_TIMER_TICK_VECTOR), tick, true);
        endOfInterrupt(m, TIMER_IRQ);
    }));
    scheduleTimerTick(1);

    // Ctrl with Break (the Scroll Lock key) empties the buffer, sets the
    // data area's break flag, calls INT 1Bh and leaves 0000h; Ctrl with a
    // letter gives its control code.
    m.setVectorOf(KEYBOARD_VECTOR, m.systemRoutine("keyboard", [this, &m](Regs&) {
        uint8_t scan = m.in(KBC_DATA);
        uint8_t key = uint8_t(scan & ~SCAN_RELEASED);
        if (key == SCAN_CTRL) {
            ctrlDown = !(scan & SCAN_RELEASED);
        } else if (!(scan & SCAN_RELEASED) && ctrlDown && key == SCAN_SCROLL_LOCK) {
            keys.clear();
            memory[BDA_BREAK_FLAG] |= BREAK_SEEN;
            Regs r{};
            m.callInterrupt(BIOS_BREAK_VECTOR, r);
            keys.push_back(BIOS_BREAK_KEY);
        } else if (!(scan & SCAN_RELEASED)) {
            uint16_t code = keyOfScanCode(scan);
            if (ctrlDown && (code & 0xFF) >= 'a' && (code & 0xFF) <= 'z')
                code = uint16_t((code & 0xFF00) | ((code & 0xFF) & 0x1F));
            keys.push_back(code);
        }
        endOfInterrupt(m, KBC_IRQ_KEYBOARD);
    }));
    m.setVectorOf(BIOS_BREAK_VECTOR, m.systemRoutine("bios break", [](Regs&) {}));

    m.setVectorOf(0x15, m.systemRoutine("int15", [this, &m, &cfg](Regs& r) {
        if (r.ax == 0xC204) { // pointing device: read device type (BH = 0, a mouse)
            setCarry(r, !cfg.auxDevicePresent);
            r.ax = cfg.auxDevicePresent ? 0x0000 : 0x0300; // AH = 3: interface error
            if (cfg.auxDevicePresent)
                r.bx = uint16_t(r.bx & 0x00FF);
        } else if ((r.ax >> 8) == 0x86) { // wait CX:DX microseconds
            Time us = (Time(r.cx) << 16) | r.dx;
            FlagSet enabled(m, true);
            m.wait(us * US);
            setCarry(r, false);
        } else {
            setCarry(r, true);
            r.ax = uint16_t((r.ax & 0x00FF) | 0x8600);
        }
    }));

    m.setVectorOf(0x16, m.systemRoutine("int16", [this](Regs& r) {
        uint8_t ah = uint8_t(r.ax >> 8);
        if (ah == 0x00 || ah == 0x10) {
            r.ax = takeKey();
        } else if (ah == 0x01 || ah == 0x11) {
            if (keys.empty()) {
                r.flags |= FLAG_ZERO;
            } else {
                r.flags &= uint16_t(~FLAG_ZERO);
                r.ax = keys.front();
            }
        } else if (ah == 0x05) {
            keys.push_back(r.cx);
            r.ax = uint16_t(r.ax & 0xFF00);
        }
    }));

    // The video BIOS as the adapter's kind has it: the EGA/VGA BIOS answers
    // its identification calls and the font query, the others leave the
    // registers alone.
    installFont();
    m.setVectorOf(0x10, m.systemRoutine("int10", [this](Regs& r) {
        uint8_t ah = uint8_t(r.ax >> 8);
        bool egaOrVga = video->egaOrVga();
        if (ah == 0x00) {
            uint8_t mode = uint8_t(r.ax & 0x7F);
            if (video->setMode(mode)) {
                memory[BDA_VIDEO_MODE] = mode;
                cursorPosition = 0;
                if (isTextMode(mode) && !(r.ax & KEEP_MEMORY))
                    clearTextScreen(mode);
            }
        } else if (ah == 0x01) {
            cursorShape = r.cx;
        } else if (ah == 0x02) {
            cursorPosition = r.dx;
        } else if (ah == 0x03) {
            r.cx = cursorShape;
            r.dx = cursorPosition;
        } else if (ah == 0x0F) {
            r.ax = uint16_t(80 << 8 | memory[BDA_VIDEO_MODE]);
        } else if (r.ax == 0x1A00 && video->kind() == VideoAdapterKind::Vga) {
            r.ax = VIDEO_VGA_FUNCTION_SUPPORTED;
            r.bx = VIDEO_DISPLAY_VGA_COLOUR;
        } else if (ah == 0x12 && uint8_t(r.bx) == VIDEO_EGA_INFO && egaOrVga) {
            r.bx = EGA_COLOUR_256K;
            r.cx = EGA_SWITCHES_ENHANCED;
        } else if (r.ax == 0x1130 && egaOrVga &&
                   (uint8_t(r.bx >> 8) == FONT_8x8_LOW_HALF || uint8_t(r.bx >> 8) == FONT_8x8_HIGH_HALF)) {
            r.es = VIDEO_ROM_SEGMENT;
            r.bp = uint8_t(r.bx >> 8) == FONT_8x8_LOW_HALF ? VIDEO_ROM_FONT_OFFSET : VIDEO_ROM_UPPER_FONT_OFFSET;
            r.cx = 8;
            r.dx = uint16_t((r.dx & 0xFF00) | 24);
        }
    }));

    if (cfg.mouseDriverPresent) {
        // A plain mouse driver that nobody moves: answers the reset, status
        // and press or release counts (none), and leaves other calls alone.
        m.setVectorOf(MOUSE_VECTOR, m.systemRoutine("mouse", [](Regs& r) {
            if (r.ax == 0) {
                r.ax = 0xFFFF;
                r.bx = 2;
            } else if (r.ax == 3) {
                r.bx = r.cx = r.dx = 0;
            } else if (r.ax == 5 || r.ax == 6) {
                r.ax = r.bx = r.cx = r.dx = 0;
            }
        }));
    }

    video->setMode(cfg.videoMode);
    memory[BDA_VIDEO_MODE] = cfg.videoMode;
    if (isTextMode(cfg.videoMode))
        clearTextScreen(cfg.videoMode);
    updateTicks();

    // Masks as the BIOS leaves them: timer, keyboard, cascade (and the
    // pointing device when there is one) enabled, the serial lines masked.
    m.out(PIC_MASTER_DATA, 0xB8);
    m.out(PIC_SLAVE_DATA, cfg.auxDevicePresent ? 0xEF : 0xFF);
}

// The 8254's channel 0 at the BIOS's divisor: a rising edge on IRQ 0 at
// every tick of the count that updateTicks keeps. The line stays high until
// the next edge, so a tick that comes while interrupts are disabled waits.
void Machine::Impl::scheduleTimerTick(uint64_t tick)
{
    Time at = Time((unsigned __int128)tick * TIMER_TICK_CYCLES * SECOND / TIMER_HZ) + 1;
    machine.clock().schedule(at, [this, tick] {
        pic->setIrq(TIMER_IRQ, false);
        pic->setIrq(TIMER_IRQ, true);
        scheduleTimerTick(tick + 1);
    });
}

void Machine::Impl::clearTextScreen(uint8_t mode)
{
    uint8_t* cell = &memory[textBuffer(mode)];
    for (int i = 0; i < TEXT_ROWS * textColumns(mode); ++i, cell += 2) {
        cell[0] = ' ';
        cell[1] = BLANK_ATTRIBUTE;
    }
}

void Machine::Impl::teletype(const char* text, size_t count)
{
    uint8_t mode = memory[BDA_VIDEO_MODE];
    if (!isTextMode(mode))
        return; // the BIOS would draw the glyphs into the picture
    uint8_t columns = textColumns(mode);
    uint8_t* screen = &memory[textBuffer(mode)];
    int row = std::min(cursorPosition >> 8, TEXT_ROWS - 1);
    int column = std::min(cursorPosition & 0xFF, columns - 1);
    for (size_t i = 0; i < count; ++i) {
        char c = text[i];
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            ++row;
        } else if (c == '\b') {
            if (column > 0)
                --column;
        } else if (c != '\a') {
            screen[(row * columns + column) * 2] = uint8_t(c); // the cell keeps its attribute
            if (++column == columns) {
                column = 0;
                ++row;
            }
        }
        if (row == TEXT_ROWS) {
            std::memmove(screen, screen + columns * 2, size_t((TEXT_ROWS - 1) * columns * 2));
            for (int k = 0; k < columns; ++k) {
                screen[((TEXT_ROWS - 1) * columns + k) * 2] = ' ';
                screen[((TEXT_ROWS - 1) * columns + k) * 2 + 1] = BLANK_ATTRIBUTE;
            }
            row = TEXT_ROWS - 1;
        }
    }
    cursorPosition = uint16_t(row << 8 | column);
}

void Machine::Impl::installFont()
{
    const Font8x8& font = font8x8();
    std::memcpy(&memory[PC_BIOS_FONT_ADDRESS], font.data(), FONT_HALF_BYTES);
    if (video->egaOrVga()) {
        std::memcpy(&memory[uint32_t(VIDEO_ROM_SEGMENT) * 16 + VIDEO_ROM_FONT_OFFSET], font.data(), font.size());
        // A vector that names a table, not a routine.
        machine.setVectorOf(FONT_8x8_UPPER_VECTOR, FarCode{VIDEO_ROM_UPPER_FONT_OFFSET, VIDEO_ROM_SEGMENT});
    }
}

uint16_t Machine::Impl::takeKey()
{
    // A program that waits for a key no test will type would hang forever.
    Time limit = machine.clock().now() + 3600 * SECOND;
    while (keys.empty()) {
        if (machine.clock().now() >= limit)
            throw MachineFault("a program waits for a key that nobody types");
        FlagSet enabled(machine, true);
        machine.wait(10 * MS);
    }
    uint16_t key = keys.front();
    keys.pop_front();
    return key;
}

} // namespace sim
