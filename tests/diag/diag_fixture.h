// touchdiag on a simulated PC with KORIN resident: a session is a list of
// steps (keys, taps on the touch panel, looks at the screen), one every
// STEP of virtual time while touchdiag runs.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "diag/touchdiag.h"
#include "tests/driver/startup_helpers.h"
#include "tests/winkit/kit_fixture.h"

namespace diagtest {

constexpr const char* HOME = "C:\\TOUCH\\";
constexpr const char* SETTINGS = "C:\\TOUCH\\korin.ini";

class Session {
public:
    static constexpr sim::Time STEP = 50 * sim::MS;

    // KORIN and touchdiag installed in `home`.
    explicit Session(sim::Config config = {}, const char* home = HOME) : pc(config, home)
    {
        pc.m.addProgram("TOUCHDIA", touchdiagMain, home);
    }

    Session& key(uint16_t bios)
    {
        steps.push_back([this, bios] { pc.m.typeKey(bios); });
        return *this;
    }
    // The next step comes this much later (a tool runs meanwhile).
    Session& pause(sim::Time time)
    {
        steps.push_back(nullptr);
        pauses.push_back(time);
        return *this;
    }
    // Each character as a key of its own.
    Session& keys(const std::string& text)
    {
        for (char c : text)
            key(kit::biosChar(c));
        return *this;
    }
    Session& look(std::function<void()> check)
    {
        steps.push_back(std::move(check));
        return *this;
    }
    // A finger on the middle of a screen cell and off again `heldMs` later,
    // through the controller emulator and KORIN (default mapping: raw
    // 0..2047 across 640 x 200 virtual units, y counted from the bottom).
    // While it is down the controller reports every 10 ms, as a panel does:
    // KORIN takes reports that stop without a lift-off for a lost lift-off.
    Session& tap(sim::ControllerLink& link, int row, int column, int heldMs = 20)
    {
        double x = (column - 1) * 8 + 4, y = (row - 1) * 8 + 4;
        int rawX = int(std::lround(x * 2048 / 640));
        int rawY = int(std::lround(2047 - y * 2048 / 200));
        std::string text = "repeat " + std::to_string(std::max(1, heldMs / 10)) + "\nraw " + std::to_string(rawX) +
                           " " + std::to_string(rawY) + "\nwait 10ms\nend\nlift\n";
        steps.push_back([&link, text] { link.play(startup::script(text)); });
        return *this;
    }

    // Runs touchdiag through the steps; fails the test when steps are left
    // when it ends, or when it still runs long after the last one.
    sim::RunResult run()
    {
        sim::Clock& clock = pc.m.clock();
        std::vector<sim::Clock::EventId> ids;
        size_t done = 0;
        sim::Time at = clock.now();
        size_t pause = 0;
        for (auto& step : steps) {
            at += step ? STEP : pauses[pause++];
            ids.push_back(clock.schedule(at, [&step, &done] {
                if (step)
                    step();
                ++done;
            }));
        }
        ids.push_back(clock.schedule(at + 100 * STEP, [] { throw std::runtime_error("touchdiag did not end"); }));
        sim::RunResult result = pc.run("TOUCHDIA");
        for (sim::Clock::EventId id : ids)
            clock.cancel(id);
        EXPECT_EQ(done, steps.size()) << "touchdiag ended before all steps were taken";
        steps.clear();
        pauses.clear();
        return result;
    }

    // With SUITE_SCREENS set to a directory, the screen as it is now goes
    // there as touchdiag_NAME.bin (4000 bytes) for scripts/diag_screens to
    // render beside the other programs' pictures.
    void saveScreen(const std::string& name)
    {
        const char* dir = std::getenv("SUITE_SCREENS");
        if (!dir || !*dir)
            return;
        std::vector<uint8_t> bytes = screen.bytes();
        std::ofstream(std::string(dir) + "/touchdiag_" + name + ".bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    startup::Pc pc;
    kit::Screen screen{pc.m};

private:
    std::vector<std::function<void()>> steps;
    std::vector<sim::Time> pauses;
};

// A framed window as the screen shows it.
inline void expectFrame(kit::Screen& s, int top, int left, int bottom, int right, bool doubleLine, uint8_t attribute)
{
    const char* box = doubleLine ? "\xC9\xBB\xC8\xBC\xCD\xBA" : "\xDA\xBF\xC0\xD9\xC4\xB3";
    EXPECT_EQ(s.ch(top, left), box[0]) << top << "," << left;
    EXPECT_EQ(s.ch(top, right), box[1]) << top << "," << right;
    EXPECT_EQ(s.ch(bottom, left), box[2]) << bottom << "," << left;
    EXPECT_EQ(s.ch(bottom, right), box[3]) << bottom << "," << right;
    EXPECT_EQ(s.ch(bottom, left + 1), box[4]) << bottom << "," << left + 1;
    EXPECT_EQ(s.ch(top + 1, right), box[5]) << top + 1 << "," << right;
    EXPECT_EQ(s.attr(top, left), attribute);
    EXPECT_EQ(s.attr(bottom, right), attribute);
}

inline size_t count(const std::string& text, char c) { return size_t(std::count(text.begin(), text.end(), c)); }

} // namespace diagtest
