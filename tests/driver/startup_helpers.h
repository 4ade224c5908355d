// KORIN as DOS starts it, on a simulated PC with controller emulators on its
// ports: runs, their output with the virtual time each piece appeared, and
// what a client program sees through INT 33h.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/korin_api.h"
#include "driver/main.h"
#include "emu/controller.h"
#include "emu/script.h"
#include "pc/interrupts.h"
#include "sim/controller_link.h"
#include "sim/machine.h"
#include "tests/mouse_call.h"

namespace startup {

// Output with "\n" line ends.
inline std::string lines(const std::string& dos)
{
    std::string s;
    for (char c : dos)
        if (c != '\r')
            s += c;
    return s;
}

// The banner every start prints first.
inline const std::string BANNER =
    "KORIN Touch Screen Driver  Version 1.01.00.0925\n"
    "Touch panels on COM1, COM2 or PS/2 as an INT 33h mouse\n"
    "\n";

inline const std::string DEFAULT_FILE_PS2_COM1 =
    "[MouseMode]\r\n"
    "Mode = Normal\r\n"
    "SelectDelay = 32\r\n"
    "ClickDelay = 32\r\n"
    "InPlaceX = 8\r\n"
    "InPlaceY = 8\r\n"
    "\r\n"
    "[Mapping]\r\n"
    "PS2 = 0, 0, 1000, 1000, 0\r\n"
    "COM1 = 0, 0, 1000, 1000, 0\r\n";

inline emu::Controller::Config controllerAt(uint32_t baud)
{
    emu::Controller::Config c;
    c.baud = baud;
    return c;
}

inline emu::Script script(const std::string& text)
{
    emu::Script s;
    std::string error;
    if (!emu::Script::parse(text, s, error))
        throw std::runtime_error("script: " + error);
    return s;
}

class Pc {
public:
    static constexpr sim::Time POLL = 5 * sim::MS;
    explicit Pc(sim::Config config = {}, const std::string& directory = "C:\\") : m(config)
    {
        m.addProgram("KORIN", korinMain, directory);
    }

    sim::ControllerLink& serial(int uart, emu::Controller::Config c = {})
    {
        links.push_back(std::make_unique<sim::ControllerLink>(m, uart, c));
        return *links.back();
    }
    sim::ControllerLink& ps2(emu::Controller::Config c = {})
    {
        links.push_back(std::make_unique<sim::ControllerLink>(m, c));
        return *links.back();
    }

    sim::RunResult run(const std::string& command) { return m.run(command); }
    std::string out(const std::string& command) { return lines(run(command).output); }

    Regs mouse(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) { return ::mouse(ax, bx, cx, dx); }
    uint16_t read16(FarPtr p) { return uint16_t(m.read8(p) | m.read8(farAdd(p, 1)) << 8); }
    void write16(FarPtr p, uint16_t v)
    {
        m.write8(p, uint8_t(v));
        m.write8(farAdd(p, 1), uint8_t(v >> 8));
    }
    // Plays a touch script on a panel and lets it run.
    void play(sim::ControllerLink& link, const std::string& text, sim::Time run)
    {
        link.play(script(text));
        m.wait(run);
    }

    // Records each piece of console output with the virtual time it showed
    // up (polled every POLL of virtual time).
    void traceOutput()
    {
        seen = m.console().size();
        poll();
    }
    // Virtual time at which the output first held `text`.
    sim::Time timeOf(const std::string& text) const
    {
        std::string sofar;
        for (const auto& [t, piece] : trace) {
            sofar += piece;
            if (sofar.find(text) != std::string::npos)
                return t;
        }
        return sim::Time(-1);
    }

    sim::Machine m;
    std::vector<std::unique_ptr<sim::ControllerLink>> links;
    std::vector<std::pair<sim::Time, std::string>> trace;

private:
    void poll()
    {
        if (m.console().size() != seen) {
            trace.emplace_back(m.clock().now(), lines(m.console().substr(seen)));
            seen = m.console().size();
        }
        m.clock().schedule(m.clock().now() + POLL, [this] { poll(); });
    }
    size_t seen = 0;
};

} // namespace startup
