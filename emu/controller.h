// A model of the touch controller: answers command frames, records every
// frame it receives, keeps the calibration and corrections they carry
// (emu/firmware.h), and sends touch reports from a script through a panel
// model and that firmware. Transport-free: the caller hands in bytes from
// the PC with the time and line rate they arrived at, and takes the bytes
// for the PC; pacing them at the line rate is the transport's job.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "emu/firmware.h"
#include "emu/panel.h"
#include "emu/report.h"
#include "emu/script.h"

namespace emu {

class Controller;

// Faults on demand. Counters of 0 mean off.
class Faults {
public:
    // Noise bytes cycle through `noisePattern`; when it is empty they come
    // from a fixed pseudo-random sequence (any byte value).
    std::vector<uint8_t> noisePattern;
    uint32_t noiseEvery = 0;  // after every Nth report, `noiseLength` noise bytes
    uint32_t noiseLength = 1;
    uint32_t dropEvery = 0;   // every Nth byte for the PC is lost
    uint32_t cutReports = 0;  // the next this many reports stop after `cutAfter` bytes
    uint32_t cutAfter = 0;    // 0..4
    bool silent = false;      // frames are taken and recorded but never answered
    std::string unanswered;   // letters taken and recorded but not answered ("H": old firmware)
    uint32_t wrongBaud = 0;   // the controller runs at this rate instead of its own
    uint32_t resendNext = 0;  // PS/2: the next this many bytes are refused with FEh

    // Puts `count` noise bytes behind what is already queued for the PC.
    void injectNoise(size_t count);

private:
    friend class Controller;
    explicit Faults(Controller& owner) : owner_(owner) {}
    Controller& owner_;
};

class Controller {
public:
    struct Config {
        uint32_t baud = 9600;
        std::string model = "TS-4000", firmware = "F2.13", version = "1.1.0";
        PanelModel panel;
        FirmwareMemory memory; // what its EEPROM holds at power-on
    };

    struct Frame {
        char letter = 0;
        std::string payload;
        // Empty for a well-formed frame; else what was wrong with it: a data
        // frame ('g', 'C') cut short, with other than upper-case hex digits,
        // or followed by bytes before the next SOH; a command without data
        // followed by bytes before the next SOH (a terminal line "Jx"). The
        // controller answers such a command at its CR and acts on it, before
        // the stray bytes arrive; a malformed data frame changes nothing.
        std::string problem;
    };

    using CalibrationPoints = emu::CalibrationPoints;
    using Corrections = emu::Corrections;
    static bool decode(const Frame& frame, CalibrationPoints& points);
    static bool decode(const Frame& frame, Corrections& corrections);

    // A frame whose letter has no known payload length takes payload bytes
    // until the next SOH or until the line has been quiet this long.
    static constexpr uint64_t FRAME_QUIET_NS = 100000000;

    explicit Controller(Config config);
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    // A byte from the PC. `lineBaud` is the rate it was sent at on a serial
    // line (a byte at another rate than the controller's arrives garbled and
    // counts as noise), 0 for the PS/2 port, where every byte is first
    // acknowledged with FAh, or refused with FEh while a resend fault lasts.
    void receive(uint8_t byte, uint32_t lineBaud, uint64_t nowNs);

    // Runs the touch script (and frame time-outs) up to `nowNs`.
    void advance(uint64_t nowNs);
    // When advance() next has work; UINT64_MAX when none.
    uint64_t nextEventNs() const;

    bool hasOutput() const { return !output_.empty(); }
    uint8_t takeOutput(); // oldest first; 0 when there is none
    size_t outputSize() const { return output_.size(); }

    // Starts `script` at `startNs`, replacing one that is playing; the finger
    // starts lifted.
    void play(const Script& script, uint64_t startNs);
    bool scriptDone() const; // no steps left (a finger left down keeps reporting)

    // A finger from outside the script (the host pointer), already through
    // the panel model (the sensor's reading, which the firmware then maps):
    // down or moved to `raw` reports at once when it lands, then at the
    // rate; up sends the lift-off report with the last position.
    // Up does nothing unless this finger is down, so a script can play too.
    void fingerDown(RawPoint raw, uint64_t nowNs);
    void fingerUp(uint64_t nowNs);
    bool fingerIsDown() const { return fingerDown_; }

    const std::vector<Frame>& frames() const { return frames_; }
    const Frame* lastFrame(char letter) const; // nullptr when none arrived
    // The last frame of that letter decoded; false when there is none or it
    // is not well-formed.
    bool lastCalibration(CalibrationPoints& points) const;
    bool lastCorrections(Corrections& corrections) const;

    Faults& faults() { return faults_; }
    const Config& config() const { return config_; }

    // What the firmware keeps and the session it is in.
    const Firmware& firmware() const { return firmware_; }
    // Old when the version text says so, or when 'H' goes unanswered: the
    // tools then take the firmware for old and place their targets so.
    Generation generation() const;
    // The coordinates a report made now carries for a sensor reading.
    RawPoint reported(RawPoint sensor) const { return firmware_.report(sensor, generation()); }

    // The rate the controller talks at: its own, or the wrong one of the fault.
    uint32_t baud() const { return faults_.wrongBaud ? faults_.wrongBaud : config_.baud; }
    void setBaud(uint32_t baud) { config_.baud = baud; }

    // Reports produced so far (cut ones included). While touched, the script's
    // rate is capped at what the line carries: one report per 50 bit times.
    uint64_t reportsSent() const { return reportsSent_; }
    // Time between two touched reports: the rate, or what the line carries.
    uint64_t reportIntervalNs() const;

private:
    friend class Faults;

    // Frame reception.
    // AfterFrame: a data frame or a command without data has just ended;
    // bytes before the next SOH are the frame's fault.
    enum class RxState { Idle, Letter, Cr, Payload, AfterFrame };
    void takeByte(uint8_t byte, uint64_t nowNs);
    void frameHead(char letter);
    void finishFrame();
    void store(const Frame& frame); // a well-formed data frame, to the firmware
    void answer(char letter);

    // Output.
    bool offer(); // false: the byte is lost on the line
    void queue(const uint8_t* bytes, size_t count);
    void queueAck(uint8_t ack);
    void queueReply(char letter, const std::string& text);
    void queueReport(bool touched, RawPoint sensor);
    void queueNoise(size_t count);
    uint8_t noiseByte();

    // Script player.
    struct Position {
        double fromX = 0, fromY = 0, toX = 0, toY = 0;
        uint64_t t0 = 0, t1 = 0;  // a drag from `from` to `to`; t1 <= t0: at `to`
        bool isRaw = false;       // set by a raw step: `rawPoint` until the finger moves
        RawPoint rawPoint;
    };
    struct Block {
        const std::vector<Script::Step>* steps;
        size_t index;
        uint32_t remaining; // further passes after this one
    };
    const Script::Step* nextStep(); // nullptr at the end of the script
    void runStep(const Script::Step& step);
    void sample(uint64_t at);
    void screenAt(uint64_t at, double& x, double& y) const;
    RawPoint rawAt(uint64_t at) const;
    void setPosition(double x, double y);

    Config config_;
    Faults faults_;

    RxState rx_ = RxState::Idle;
    Frame current_;
    size_t expected_ = 0;     // payload length; SIZE_MAX = open-ended
    uint64_t lastRxNs_ = 0;
    std::vector<Frame> frames_;
    Firmware firmware_;
    FirmwareMemory beforeData_; // what the firmware kept before the last data frame

    std::deque<uint8_t> output_;
    size_t acksAhead_ = 0;     // PS/2 acknowledgements at the front of output_
    uint64_t outputCount_ = 0; // bytes offered to the line, for dropEvery
    uint64_t reportsSent_ = 0;
    uint32_t noiseState_ = 0x2545F491;
    size_t noiseIndex_ = 0;

    Script script_;
    std::vector<Block> blocks_;
    uint64_t clock_ = 0;       // the script's time: when its next step runs
    PanelModel panel_;         // the config's panel with the script's screen extent
    uint32_t rate_ = 100;
    bool touched_ = false;
    uint64_t lastSample_ = 0;
    uint64_t nextSample_ = 0;
    Position pos_;
    bool fingerDown_ = false;
};

} // namespace emu
