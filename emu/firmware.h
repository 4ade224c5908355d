// The controller's side of the calibration protocol: what its firmware keeps
// from the 'g' and 'C' frames, the session a calibration tool opens, and how
// a sensor reading becomes the coordinates of a report.
//
// Report pipeline, in this order:
//   1. the sensor reading (the panel model's raw point, 0..2047, Y upward);
//   2. the five-point map of the stored calibration. It sends the measured
//      corners and centre to where the firmware generation's tools placed
//      their targets, and is linear in each of the four sectors between the
//      centre and two neighbouring corners (the sector is found as GRUVEN
//      finds it). New firmware (1.1.0 or later): the corners to 1024 +- 922,
//      that is 102 and 1946, the centre to (1024, 1024), as GRUVEN's
//      four-sector mapping computes it. Old firmware: the old generation's
//      targets, corners at 255 and 1792 and the centre at (1023, 1024).
//      The offset from the target centre is truncated toward zero, as an
//      integer firmware divides and as GRUVEN computes what the firmware
//      will report, so that its corrections meet the same positions.
//      Without a calibration the map is the identity;
//   3. the stored corrections taken off: twice the correction, bilinearly
//      interpolated between the 5 x 5 grid points (x = 102, 511, 1023, 1535,
//      1944; y = 2047 minus those, where GRUVEN measured them) and held
//      constant outside the grid;
//   4. rounded to the nearest step and clamped to 0..2047.
//
// Memory: a new controller keeps neither a calibration nor corrections. A
// 'g' replaces the calibration and clears the corrections, because they are
// the error left by the calibration they were measured under (GRUVEN on new
// firmware sends its 'g' before its 'C'). A 'C' replaces the corrections;
// an all-zero one clears them. A calibration with two neighbouring corners
// in line with the centre has no map and is refused: nothing changes. A
// malformed frame changes nothing either (the controller records it): a
// well-formed one takes effect as its last digit arrives, and a byte after
// it before the next SOH puts back what was kept before it.
//
// Sessions: 'A' opens one, and reports stay normal (NOLDA's session). After
// 'e' they are raw, steps 2 and 3 left out (PERIX, GRUVEN on new firmware);
// after 'X' calibrated but not corrected, step 3 left out (GRUVEN on old
// firmware). 'Y' and 'f' end the session. 'e' and 'X' outside a session do
// nothing.
#pragma once
#include <cstdint>
#include <string>

#include "emu/panel.h"

namespace emu {

// A 'g' frame decoded: the four corners relative to the centre (bottom-left,
// bottom-right, top-right, top-left), then the centre, in raw units.
struct CalibrationPoints {
    int16_t x[5], y[5];
};

// A 'C' frame decoded, by grid point k = 5 x row + column (row 0 at the top).
struct Corrections {
    int8_t x[25], y[25];
};

// The payloads of well-formed frames: exactly 40 ('g') or 100 ('C')
// upper-case hex digits; on the wire the corrections run from the bottom
// row up.
bool decodeCalibration(const std::string& payload, CalibrationPoints& points);
bool decodeCorrections(const std::string& payload, Corrections& corrections);
std::string calibrationPayload(const CalibrationPoints& points);
std::string correctionsPayload(const Corrections& corrections);

// What lasts as long as the controller runs, or across runs in its EEPROM.
struct FirmwareMemory {
    bool hasCalibration = false;
    CalibrationPoints calibration{};
    bool hasCorrections = false;
    Corrections corrections{};
};

enum class Generation { Old, New };

// The generation a version text stands for, by the rule the tools apply to
// the reply to 'H': exactly three '.'-separated decimal numbers a, b, c with
// a x 10000 + b x 100 + c above 10099 are new.
Generation generationOf(const std::string& version);

struct MappedPoint {
    double x = 0, y = 0;
};

// Step 2 alone, in floating point and truncated as above; false when the
// calibration has no map.
bool mapFivePoints(const CalibrationPoints& calibration, Generation generation, double sensorX, double sensorY,
                   MappedPoint& mapped);

// Twice the interpolated correction at a calibrated position (step 3).
MappedPoint correctionAt(const Corrections& corrections, double x, double y);

class Firmware {
public:
    enum class Mode { Normal, Raw, Calibrated };

    // A session letter ('A', 'e', 'X', 'Y', 'f'); other letters do nothing.
    void command(char letter);
    // A well-formed 'g'; false, and nothing changes, when it has no map.
    bool storeCalibration(const CalibrationPoints& points);
    // A well-formed 'C'.
    void storeCorrections(const Corrections& corrections);

    // The coordinates a report carries for a sensor reading, in this mode.
    RawPoint report(RawPoint sensor, Generation generation) const;

    Mode mode() const { return mode_; }
    const FirmwareMemory& memory() const { return memory_; }
    // From the EEPROM file, or back to what was kept before a frame that
    // turned out malformed. Counts as a change.
    void restore(const FirmwareMemory& memory);
    // Goes up with every change of the memory, so that a keeper of the
    // EEPROM file knows when to write it.
    uint64_t changes() const { return changes_; }

private:
    FirmwareMemory memory_;
    bool inSession_ = false;
    Mode mode_ = Mode::Normal;
    uint64_t changes_ = 0;
};

// The EEPROM file: text, one line per kept item, as its frame's payload
// arrived ("g " and 40 hex digits, "C " and 100); '#' starts a comment.
// An empty text is a new controller.
std::string memoryText(const FirmwareMemory& memory);
// False with "line N: ..." in `error` on a line that is not one of those.
bool parseMemory(const std::string& text, FirmwareMemory& memory, std::string& error);

} // namespace emu
