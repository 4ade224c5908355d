// The road of a calibration in the controller: PERIX, GRUVEN and LINZERO run
// for real on the simulated PC against the controller emulator's firmware,
// a finger touches their targets where they show them, and then how far the
// controller's reports, or KORIN's cursor, land from the finger. Shared by
// the tests beside it and the figures of accuracy_table.
#pragma once
#include <string>
#include <vector>

#include "emu/controller.h"
#include "tests/tools/tool_helpers.h"

namespace road {

// The panel scripts/run starts with: turned 180 degrees, 95 % scale, offset
// 102 raw units; with a bow, or a pincushion, which a five-point
// calibration leaves and a 25-point linearization takes off.
emu::PanelModel demoPanel();
emu::PanelModel bowedPanel();
emu::PanelModel pincushionPanel();

constexpr const char* NEW_FIRMWARE = "1.1.0";
constexpr const char* OLD_FIRMWARE = "1.0.9";

// A finger on the panel, where it would read in raw units on an ideal one
// (Y upward).
struct Finger {
    double x, y;
};

// The centres of a side x side division of 102..1944 in both axes (the
// area of GRUVEN's targets and of PERIX's on new firmware), as NOLDA's
// accuracy is measured on the cells of the screen.
std::vector<Finger> targetArea(int side);
// The 25 points of GRUVEN's grid.
std::vector<Finger> gruvenGrid();

struct Error {
    double largest = 0, mean = 0;
};

// The simulated PC with the tools, KORIN and LINZERO, and one controller on
// COM1 with `panel` and firmware `version`.
class RoadPc : public tools::ToolPc {
public:
    RoadPc(const emu::PanelModel& panel, const char* version);

    emu::Controller& controller() { return link.controller(); }
    // Each tool run with a finger that touches its targets in turn and holds
    // still on each until it has its samples; the tool's exit code.
    int perix();
    int gruven();
    int linzero();
    int nolda();
    // KORIN resident on COM1 with the default mapping.
    bool korin();

    // Finger to report (raw units): the panel model gives the sensor
    // reading for each finger, the controller the coordinates a report of
    // it carries now.
    Error reportError(const std::vector<Finger>& fingers);
    // What the controller sends now for each finger.
    std::vector<emu::RawPoint> reports(const std::vector<Finger>& fingers);
    // Finger to cursor (virtual units of KORIN's 640 x 200 screen), for
    // fingers at the centres of the virtual pixels nearest `fingers`: each
    // touched, held, lifted, then INT 33h function 3.
    Error cursorError(const std::vector<Finger>& fingers);

    sim::ControllerLink& link;

private:
    // Runs `command` while a finger touches each target in turn (where the
    // tool draws it: across and down in the 2048 scale), holds still there
    // and lifts; it starts after the 'H' query's second.
    int runTool(const std::string& command, const std::vector<Finger>& targets);
    emu::PanelModel panel_;
};

} // namespace road
