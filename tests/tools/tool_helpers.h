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

namespace tools {

enum : uint16_t { KEY_ESCAPE = 0x011B, KEY_SPACE = 0x3920, KEY_A = 0x1E61 };

class ToolPc : public startup::Pc {
public:
    explicit ToolPc(sim::Config config = {}) : startup::Pc(config)
    {
        m.addProgram("NOLDA", noldaMain);
        m.addProgram("SKETO", sketoMain);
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

} // namespace tools
