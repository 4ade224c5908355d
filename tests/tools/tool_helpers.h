// The graphics tools as DOS starts them on a simulated PC, with KORIN
// available and controller emulators on the serial ports: keys typed at a
// virtual time, touch scripts in the tool's screen pixels, and what the
// controller heard.
#pragma once
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "emu/controller.h"
#include "port/port.h"
#include "tests/driver/startup_helpers.h"
#include "tools/common/start.h"

int noldaMain(int argc, char** argv, char** envp);
int sketoMain(int argc, char** argv, char** envp);
int perixMain(int argc, char** argv, char** envp);
int gruvenMain(int argc, char** argv, char** envp);

namespace tools {

enum : uint16_t { KEY_ESCAPE = 0x011B, KEY_SPACE = 0x3920, KEY_A = 0x1E61 };

class ToolPc : public startup::Pc {
public:
    explicit ToolPc(sim::Config config = {}) : startup::Pc(config)
    {
        m.addProgram("NOLDA", noldaMain);
        m.addProgram("SKETO", sketoMain);
        m.addProgram("PERIX", perixMain);
        m.addProgram("GRUVEN", gruvenMain);
    }
    // A key typed at virtual time `after` from now.
    void typeKeyAfter(sim::Time after, uint16_t key)
    {
        m.clock().schedule(m.clock().now() + after, [this, key] { m.typeKey(key); });
    }
    // The letters of the frames the controller received, in order.
    static std::string letters(const emu::Controller& c)
    {
        std::string s;
        for (const auto& f : c.frames())
            s += f.letter;
        return s;
    }
};

// What the colour text screen shows: its rows without trailing blanks, up to
// the last row that is not blank, each with "\n".
inline std::string textScreen(sim::Machine& m)
{
    std::string screen, blankRows;
    for (uint32_t row = 0; row < 25; ++row) {
        std::string text;
        for (uint32_t column = 0; column < 80; ++column)
            text += char(*m.physical(0xB8000 + (row * 80 + column) * 2));
        text.erase(text.find_last_not_of(' ') + 1);
        if (text.empty()) {
            blankRows += "\n";
            continue;
        }
        screen += blankRows + text + "\n";
        blankRows.clear();
    }
    return screen;
}

// Calls `action` once, as soon as the controller has received `letters`
// (looked at every 10 ms; each look schedules a copy of itself).
struct WhenReceived {
    ToolPc* pc;
    sim::ControllerLink* link;
    std::string letters;
    std::function<void()> action;
    void operator()() const
    {
        if (ToolPc::letters(link->controller()) == letters)
            action();
        else
            pc->m.clock().schedule(pc->m.clock().now() + 10 * sim::MS, *this);
    }
};
inline void whenReceived(ToolPc& pc, sim::ControllerLink& link, const std::string& letters,
                         std::function<void()> action)
{
    pc.m.clock().schedule(pc.m.clock().now() + 10 * sim::MS, WhenReceived{&pc, &link, letters, std::move(action)});
}

// Run inside the tool: its UART stops (divisor 0) and a filler leaves `room`
// bytes in the transmit queue; with `resumeAfter` the line runs again then,
// without it the port never takes another byte.
inline void stallTheLine(ToolPc& pc, uint16_t room, sim::Time resumeAfter)
{
    portIoctl(port, PORT_SET_DIVISOR, 0, 0);
    static const std::vector<uint8_t> filler(QUEUE_SIZE, 'x');
    portWrite(port, filler.data(), uint16_t(QUEUE_SIZE - room - portIoctl(port, PORT_OUTPUT_PENDING, 0, 0)));
    if (resumeAfter)
        pc.m.clock().schedule(pc.m.clock().now() + resumeAfter,
                              [] { portIoctl(port, PORT_SET_DIVISOR, DEFAULT_DIVISOR, 0); });
}

// A pixel's centre in a script's coordinates.
inline std::string at(int x, int y) { return std::to_string(x) + ".5 " + std::to_string(y) + ".5"; }

// A finger held at exact raw coordinates: one report every 10 ms.
inline std::string rawReports(int x, int y, int reports)
{
    return "repeat " + std::to_string(reports) + "\nraw " + std::to_string(x) + " " + std::to_string(y) +
           "\nwait 10ms\nend\n";
}

// A controller on COM1 whose reply to 'H' makes the firmware new (1.1.0) or
// old (1.0.9, or no reply at all).
enum class Firmware { New, Old, Silent };
inline const char* name(Firmware f) { return f == Firmware::New ? "new" : f == Firmware::Old ? "old" : "silent"; }
inline sim::ControllerLink& controllerWith(ToolPc& pc, Firmware f, emu::Controller::Config c = {})
{
    c.version = f == Firmware::New ? "1.1.0" : "1.0.9";
    auto& link = pc.serial(0, c);
    if (f == Firmware::Silent)
        link.controller().faults().unanswered = "H";
    return link;
}

} // namespace tools
