// The tools against the controller's firmware, and the errors left.
#include "tests/road/road.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

int linzeroMain(int argc, char** argv, char** envp);

namespace road {

namespace {

const double GRID[5] = {102, 511, 1023, 1535, 1944};
// PERIX's targets by generation, across and down alike.
const double PERIX_NEW[3] = {102, 1023, 1944};
const double PERIX_OLD[3] = {255, 1023, 1792};

// The tools draw on VGA's 640 x 480.
constexpr double TOOL_W = 640, TOOL_H = 480;
// KORIN's virtual screen after a reset.
constexpr int VIRTUAL_W = 640, VIRTUAL_H = 200;

emu::Controller::Config configFor(const emu::PanelModel& panel, const char* version)
{
    emu::Controller::Config c;
    c.panel = panel;
    c.version = version;
    return c;
}

std::string number(double v)
{
    char s[32];
    std::snprintf(s, sizeof s, "%.4f", v);
    return s;
}

Error summed(const std::vector<double>& distances)
{
    Error e;
    for (double d : distances) {
        e.largest = std::max(e.largest, d);
        e.mean += d;
    }
    if (!distances.empty())
        e.mean /= double(distances.size());
    return e;
}

} // namespace

emu::PanelModel demoPanel()
{
    emu::PanelModel p;
    p.orientation = 2;
    p.scaleX = p.scaleY = 0.95;
    p.offsetX = p.offsetY = 102;
    return p;
}

emu::PanelModel bowedPanel()
{
    emu::PanelModel p = demoPanel();
    p.bow = 30;
    return p;
}

emu::PanelModel pincushionPanel()
{
    emu::PanelModel p = demoPanel();
    p.pincushion = 40;
    return p;
}

std::vector<Finger> targetArea(int side)
{
    auto centre = [side](int cell) { return 102 + (1944 - 102) * (2 * cell + 1) / (2.0 * side); };
    std::vector<Finger> f;
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
            f.push_back({centre(i), centre(j)});
    return f;
}

std::vector<Finger> gruvenGrid()
{
    std::vector<Finger> f;
    for (int k = 0; k < 25; ++k)
        f.push_back({GRID[k % 5], 2047 - GRID[k / 5]});
    return f;
}

RoadPc::RoadPc(const emu::PanelModel& panel, const char* version)
    : link(serial(0, configFor(panel, version))), panel_(panel)
{
    m.addProgram("LINZERO", linzeroMain);
}

int RoadPc::runTool(const std::string& command, const std::vector<Finger>& targets)
{
    std::string s = "screen 640 480\nwait 1500ms\n";
    for (const Finger& t : targets)
        s += "touch " + number(t.x * TOOL_W / 2048) + " " + number(t.y * TOOL_H / 2048) +
             "\nhold 1200ms\nlift\nwait 300ms\n";
    link.play(startup::script(s));
    return run(command).exitCode;
}

int RoadPc::perix()
{
    const double* pos = emu::generationOf(controller().config().version) == emu::Generation::New ? PERIX_NEW
                                                                                                 : PERIX_OLD;
    std::vector<Finger> targets;
    for (int k : {0, 2, 4, 6, 8})
        targets.push_back({pos[k % 3], pos[k / 3]});
    return runTool("PERIX COM1", targets);
}

int RoadPc::gruven()
{
    std::vector<Finger> targets;
    for (int k = 0; k < 25; ++k)
        targets.push_back({GRID[k % 5], GRID[k / 5]});
    return runTool("GRUVEN COM1", targets);
}

int RoadPc::nolda() { return runTool("NOLDA COM1", {{255, 1792}, {1792, 255}}); }

int RoadPc::linzero() { return run("LINZERO COM1").exitCode; }

bool RoadPc::korin() { return run("KORIN").resident; }

std::vector<emu::RawPoint> RoadPc::reports(const std::vector<Finger>& fingers)
{
    // On a screen of 2048 x 2048 a screen point is the ideal raw point, y
    // counted from the top.
    emu::PanelModel panel = panel_;
    panel.screenWidth = panel.screenHeight = 2048;
    std::vector<emu::RawPoint> out;
    for (const Finger& f : fingers)
        out.push_back(controller().reported(panel.toRaw(f.x, emu::RAW_MAX - f.y)));
    return out;
}

Error RoadPc::reportError(const std::vector<Finger>& fingers)
{
    const std::vector<emu::RawPoint> sent = reports(fingers);
    std::vector<double> d;
    for (size_t i = 0; i < fingers.size(); ++i)
        d.push_back(std::hypot(sent[i].x - fingers[i].x, sent[i].y - fingers[i].y));
    return summed(d);
}

Error RoadPc::cursorError(const std::vector<Finger>& fingers)
{
    std::vector<double> d;
    for (const Finger& f : fingers) {
        const int gx = int(f.x * VIRTUAL_W / 2048), gy = int((emu::RAW_MAX - f.y) * VIRTUAL_H / 2048);
        link.play(startup::script("screen 640 200\ntouch " + tools::at(gx, gy) + "\nhold 30ms\nlift\n"));
        m.wait(80 * sim::MS);
        Regs r = mouse(3);
        d.push_back(std::hypot(double(int16_t(r.cx)) - gx, double(int16_t(r.dx)) - gy));
    }
    return summed(d);
}

} // namespace road
