// The window kit's test bed: the simulated PC's text screen read cell by
// cell, a painted background that shows any cell a window fails to put
// back, and a mouse driver on INT 33h that the test moves and clicks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pc/interrupts.h"
#include "sim/machine.h"

namespace kit {

inline FarPtr cellAddress(int row, int column)
{
    return farPtr(0xB800, uint16_t(((row - 1) * 80 + (column - 1)) * 2));
}

struct Screen {
    sim::Machine& m;

    char ch(int row, int column) { return char(m.read8(cellAddress(row, column))); }
    uint8_t attr(int row, int column) { return m.read8(farAdd(cellAddress(row, column), 1)); }
    std::string text(int row, int column, int length)
    {
        std::string s;
        for (int i = 0; i < length; ++i)
            s += ch(row, column + i);
        return s;
    }
    std::vector<uint8_t> bytes()
    {
        std::vector<uint8_t> b(4000);
        for (uint16_t i = 0; i < 4000; ++i)
            b[i] = m.read8(farPtr(0xB800, i));
        return b;
    }
    void put(int row, int column, char c, uint8_t a)
    {
        m.write8(cellAddress(row, column), uint8_t(c));
        m.write8(farAdd(cellAddress(row, column), 1), a);
    }
    // Every cell different from its neighbours in character and attribute.
    void paint()
    {
        for (int row = 1; row <= 25; ++row)
            for (int column = 1; column <= 80; ++column)
                put(row, column, char(33 + (row * 7 + column) % 90), uint8_t((row * 13 + column * 3) % 256));
    }
};

// INT 33h as a driver with a text cursor serves it: a hide counter, and the
// cursor drawn by inverting its cell's attribute (XOR 77h) while visible, so
// that a cell written or saved under a visible cursor comes out wrong.
class FakeMouse {
public:
    explicit FakeMouse(sim::Machine& machine, int cursorRow = 1, int cursorColumn = 1)
        : m(machine), row(cursorRow), column(cursorColumn)
    {
        m.setVectorOf(MOUSE_VECTOR, m.systemRoutine("fake mouse", [this](Regs& r) { serve(r); }));
    }

    // A press at a virtual position; the button stays down until release.
    void press(int button, int16_t x, int16_t y)
    {
        buttons[button].presses++;
        buttons[button].x = x;
        buttons[button].y = y;
        down |= uint16_t(1 << button);
    }
    void release(int button) { down &= uint16_t(~(1 << button)); }
    // A press and release after `delay` of virtual time: clicks that a
    // program polling in between takes one at a time.
    void clickLater(sim::Time delay, int button, int16_t x, int16_t y)
    {
        m.clock().schedule(m.clock().now() + delay, [this, button, x, y] {
            press(button, x, y);
            release(button);
        });
    }

    bool visible() const { return level == 0; }
    int level = -1;
    std::vector<uint16_t> calls;

private:
    struct Button {
        uint16_t presses = 0;
        int16_t x = 0, y = 0;
    };
    void invert()
    {
        FarPtr a = farAdd(cellAddress(row, column), 1);
        m.write8(a, uint8_t(m.read8(a) ^ 0x77));
    }
    void serve(Regs& r)
    {
        calls.push_back(r.ax);
        switch (r.ax) {
        case 0:
            if (visible())
                invert();
            level = -1;
            r.ax = 0xFFFF;
            r.bx = 2;
            break;
        case 1:
            if (level < 0 && ++level == 0)
                invert();
            break;
        case 2:
            if (level-- == 0)
                invert();
            break;
        case 3:
            r.bx = down;
            break;
        case 5: {
            Button& b = buttons[r.bx & 1];
            r.ax = down;
            r.bx = b.presses;
            r.cx = uint16_t(b.x);
            r.dx = uint16_t(b.y);
            b.presses = 0;
            break;
        }
        default:
            break;
        }
    }
    sim::Machine& m;
    int row, column;
    Button buttons[2];
    uint16_t down = 0;
};

// BIOS key words (scan code << 8 | character) of the keys the tests type.
enum : uint16_t {
    BIOS_ENTER = 0x1C0D,
    BIOS_ESCAPE = 0x011B,
    BIOS_TAB = 0x0F09,
    BIOS_SHIFT_TAB = 0x0F00,
    BIOS_UP = 0x4800,
    BIOS_DOWN = 0x5000,
    BIOS_LEFT = 0x4B00,
    BIOS_RIGHT = 0x4D00,
    BIOS_PAGE_UP = 0x4900,
    BIOS_PAGE_DOWN = 0x5100,
};

// A character key as the BIOS gives it (the scan code does not matter here).
inline uint16_t biosChar(char c) { return uint16_t(0x2000 | uint8_t(c)); }

} // namespace kit
