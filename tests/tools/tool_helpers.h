// The graphics tools as DOS starts them on a simulated PC, with KORIN
// available and controller emulators on the serial ports: keys typed at a
// virtual time, touch scripts in the tool's screen pixels, and what the
// controller heard.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "emu/controller.h"
#include "tests/driver/startup_helpers.h"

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
