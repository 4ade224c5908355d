// The controller's firmware model: calibration, corrections, sessions.
#include "emu/firmware.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace emu {

namespace {

constexpr size_t CALIBRATION_DIGITS = 40;
constexpr size_t CORRECTION_DIGITS = 100;
constexpr int GRID = 5;

// Index of each corner in a 'g' frame.
enum Corner { BOTTOM_LEFT, BOTTOM_RIGHT, TOP_RIGHT, TOP_LEFT, CENTRE };

// The sectors in the order they are tried, each as its pair of corners
// (right, bottom, left, top); the last one is taken without a test.
constexpr Corner SECTORS[4][2] = {
    {TOP_RIGHT, BOTTOM_RIGHT}, {BOTTOM_RIGHT, BOTTOM_LEFT}, {BOTTOM_LEFT, TOP_LEFT}, {TOP_LEFT, TOP_RIGHT}};

// Where a generation's map sends the measured points, by Corner.
struct Targets {
    double x[5], y[5];
};
constexpr Targets NEW_TARGETS = {{102, 1946, 1946, 102, 1024}, {102, 102, 1946, 1946, 1024}};
constexpr Targets OLD_TARGETS = {{255, 1792, 1792, 255, 1023}, {255, 255, 1792, 1792, 1024}};

// Grid points of the corrections: columns left to right, and rows from the
// bottom (row 4) up, as y grows.
constexpr double GRID_X[GRID] = {102, 511, 1023, 1535, 1944};
constexpr double GRID_Y[GRID] = {2047 - 1944, 2047 - 1535, 2047 - 1023, 2047 - 511, 2047 - 102};

double cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

bool isUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

bool allUpperHex(const std::string& s, size_t length)
{
    return s.size() == length && std::all_of(s.begin(), s.end(), isUpperHex);
}

int hexValue(const std::string& text, size_t at, size_t digits)
{
    int v = 0;
    for (size_t i = 0; i < digits; ++i) {
        const char c = text[at + i];
        v = v * 16 + (c <= '9' ? c - '0' : c - 'A' + 10);
    }
    return v;
}

// Which interval of `nodes` v lies in, and how far along it; outside the
// grid the nearest edge holds.
void locate(const double (&nodes)[GRID], double v, int& interval, double& along)
{
    v = std::min(std::max(v, nodes[0]), nodes[GRID - 1]);
    interval = 0;
    while (interval < GRID - 2 && v > nodes[interval + 1])
        ++interval;
    along = (v - nodes[interval]) / (nodes[interval + 1] - nodes[interval]);
}

int toStep(double v)
{
    if (!(v > 0))
        return 0;
    if (v >= RAW_MAX)
        return RAW_MAX;
    return static_cast<int>(std::lround(v));
}

bool sectorsHaveArea(const CalibrationPoints& c)
{
    for (const auto& s : SECTORS)
        if (cross(c.x[s[0]], c.y[s[0]], c.x[s[1]], c.y[s[1]]) == 0)
            return false;
    return true;
}

bool allZero(const Corrections& c)
{
    for (int k = 0; k < GRID * GRID; ++k)
        if (c.x[k] != 0 || c.y[k] != 0)
            return false;
    return true;
}

} // namespace

Generation generationOf(const std::string& version)
{
    long numbers[3] = {};
    int count = 0, pieces = 0;
    std::stringstream in(version);
    std::string piece;
    while (pieces < 5 && std::getline(in, piece, '.')) {
        if (piece.empty())
            continue;
        ++pieces;
        char* end = nullptr;
        const long v = std::strtol(piece.c_str(), &end, 10);
        if (end == piece.c_str())
            continue;
        if (count < 3)
            numbers[count] = v;
        ++count;
    }
    const bool isNew = count == 3 && numbers[0] * 10000 + numbers[1] * 100 + numbers[2] > 10099;
    return isNew ? Generation::New : Generation::Old;
}

bool decodeCalibration(const std::string& payload, CalibrationPoints& points)
{
    if (!allUpperHex(payload, CALIBRATION_DIGITS))
        return false;
    for (size_t i = 0; i < 5; ++i) {
        points.x[i] = static_cast<int16_t>(hexValue(payload, 8 * i, 4));
        points.y[i] = static_cast<int16_t>(hexValue(payload, 8 * i + 4, 4));
    }
    return true;
}

bool decodeCorrections(const std::string& payload, Corrections& corrections)
{
    if (!allUpperHex(payload, CORRECTION_DIGITS))
        return false;
    for (size_t i = 0; i < 25; ++i) {
        const size_t k = GRID * (GRID - 1 - i / GRID) + i % GRID;
        corrections.x[k] = static_cast<int8_t>(hexValue(payload, 4 * i, 2));
        corrections.y[k] = static_cast<int8_t>(hexValue(payload, 4 * i + 2, 2));
    }
    return true;
}

std::string calibrationPayload(const CalibrationPoints& points)
{
    std::string s;
    char group[9];
    for (size_t i = 0; i < 5; ++i) {
        std::snprintf(group, sizeof group, "%04X%04X", static_cast<uint16_t>(points.x[i]),
                      static_cast<uint16_t>(points.y[i]));
        s += group;
    }
    return s;
}

std::string correctionsPayload(const Corrections& corrections)
{
    std::string s;
    char group[5];
    for (size_t i = 0; i < 25; ++i) {
        const size_t k = GRID * (GRID - 1 - i / GRID) + i % GRID;
        std::snprintf(group, sizeof group, "%02X%02X", static_cast<uint8_t>(corrections.x[k]),
                      static_cast<uint8_t>(corrections.y[k]));
        s += group;
    }
    return s;
}

// In the sector of the sensor point P (from the measured centre), with
// corner vectors a and b, P = (t1 a + t2 b) / D; the map sends it to the
// same combination of the targets' vectors from the target centre.
bool mapFivePoints(const CalibrationPoints& c, Generation generation, double sensorX, double sensorY,
                   MappedPoint& mapped)
{
    if (!sectorsHaveArea(c))
        return false;
    const Targets& t = generation == Generation::New ? NEW_TARGETS : OLD_TARGETS;
    const double px = sensorX - c.x[CENTRE], py = sensorY - c.y[CENTRE];
    for (size_t s = 0; s < 4; ++s) {
        const Corner a = SECTORS[s][0], b = SECTORS[s][1];
        const double d = cross(c.x[a], c.y[a], c.x[b], c.y[b]);
        const double t1 = cross(px, py, c.x[b], c.y[b]);
        const double t2 = cross(c.x[a], c.y[a], px, py);
        const bool inside = d > 0 ? t1 >= 0 && t2 >= 0 : t1 <= 0 && t2 <= 0;
        if (!inside && s < 3)
            continue;
        mapped.x = t.x[CENTRE] + std::trunc((t1 * (t.x[a] - t.x[CENTRE]) + t2 * (t.x[b] - t.x[CENTRE])) / d);
        mapped.y = t.y[CENTRE] + std::trunc((t1 * (t.y[a] - t.y[CENTRE]) + t2 * (t.y[b] - t.y[CENTRE])) / d);
        break;
    }
    return true;
}

MappedPoint correctionAt(const Corrections& c, double x, double y)
{
    int col, row; // row counted from the bottom
    double fx, fy;
    locate(GRID_X, x, col, fx);
    locate(GRID_Y, y, row, fy);
    auto k = [](int column, int rowFromBottom) { return GRID * (GRID - 1 - rowFromBottom) + column; };
    const int k00 = k(col, row), k10 = k(col + 1, row), k01 = k(col, row + 1), k11 = k(col + 1, row + 1);
    const double w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
    return MappedPoint{2 * (w00 * c.x[k00] + w10 * c.x[k10] + w01 * c.x[k01] + w11 * c.x[k11]),
                       2 * (w00 * c.y[k00] + w10 * c.y[k10] + w01 * c.y[k01] + w11 * c.y[k11])};
}

void Firmware::command(char letter)
{
    switch (letter) {
    case 'A':
        inSession_ = true;
        mode_ = Mode::Normal;
        break;
    case 'e':
        if (inSession_)
            mode_ = Mode::Raw;
        break;
    case 'X':
        if (inSession_)
            mode_ = Mode::Calibrated;
        break;
    case 'Y':
    case 'f':
        inSession_ = false;
        mode_ = Mode::Normal;
        break;
    default:
        break;
    }
}

bool Firmware::storeCalibration(const CalibrationPoints& points)
{
    if (!sectorsHaveArea(points))
        return false;
    memory_.hasCalibration = true;
    memory_.calibration = points;
    memory_.hasCorrections = false;
    memory_.corrections = Corrections{};
    ++changes_;
    return true;
}

void Firmware::storeCorrections(const Corrections& corrections)
{
    memory_.hasCorrections = !allZero(corrections);
    memory_.corrections = memory_.hasCorrections ? corrections : Corrections{};
    ++changes_;
}

void Firmware::restore(const FirmwareMemory& memory)
{
    memory_ = memory;
    ++changes_;
}

RawPoint Firmware::report(RawPoint sensor, Generation generation) const
{
    if (mode_ == Mode::Raw)
        return sensor;
    double x = sensor.x, y = sensor.y;
    MappedPoint mapped;
    if (memory_.hasCalibration && mapFivePoints(memory_.calibration, generation, x, y, mapped)) {
        x = mapped.x;
        y = mapped.y;
    }
    if (mode_ == Mode::Normal && memory_.hasCorrections) {
        const MappedPoint c = correctionAt(memory_.corrections, x, y);
        x -= c.x;
        y -= c.y;
    }
    return RawPoint{toStep(x), toStep(y)};
}

std::string memoryText(const FirmwareMemory& memory)
{
    std::string s = "# touch controller memory: the calibration ('g') and corrections ('C') kept\n";
    if (memory.hasCalibration)
        s += "g " + calibrationPayload(memory.calibration) + "\n";
    if (memory.hasCorrections)
        s += "C " + correctionsPayload(memory.corrections) + "\n";
    return s;
}

bool parseMemory(const std::string& text, FirmwareMemory& memory, std::string& error)
{
    FirmwareMemory read;
    std::stringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        auto fail = [&](const char* why) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        const std::string payload = line.size() > 2 ? line.substr(2) : "";
        if (line.compare(0, 2, "g ") == 0) {
            if (read.hasCalibration)
                return fail("a second calibration");
            if (!decodeCalibration(payload, read.calibration) || !sectorsHaveArea(read.calibration))
                return fail("not a calibration: 40 upper-case hex digits whose corners span the sectors");
            read.hasCalibration = true;
        } else if (line.compare(0, 2, "C ") == 0) {
            if (read.hasCorrections)
                return fail("a second table of corrections");
            if (!decodeCorrections(payload, read.corrections))
                return fail("not a table of corrections: 100 upper-case hex digits");
            read.hasCorrections = !allZero(read.corrections);
        } else {
            return fail("neither \"g \" nor \"C \"");
        }
    }
    memory = read;
    return true;
}

} // namespace emu
