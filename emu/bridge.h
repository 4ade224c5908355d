// The controller behind a TCP socket on the loopback interface, for DOSBox's
// nullmodem serial port (`touchemu`).
#pragma once
#include <cstdint>
#include <string>

#include "emu/controller.h"
#include "emu/pointer.h"

namespace emu {

struct BridgeOptions {
    int port = 0;                 // 0: a free one
    std::string portFile;         // gets the port number once listening
    Controller::Config controller;
    std::string scriptFile;
    bool scriptAtConnect = false; // else at the first byte from the PC
    std::string framesFile;       // one line per received frame
    // The controller's EEPROM: its calibration and corrections, read at the
    // start (a missing file is a new controller) and written at each change.
    std::string nvramFile;
    double quitAfterSeconds = 0;  // 0: no limit
    // DOSBox's nullmodem without transparent:1 escapes FFh, sends its modem
    // lines as FFh-prefixed bytes (FFh 00h right at connection) and sends no
    // data until the other end raises CTS and DSR; with transparent:1 bytes
    // are raw. Auto: handshake when a connection's first byte is FFh.
    enum class Line { Auto, Transparent, Handshake };
    Line line = Line::Auto;
    // Faults that make sense on a live line.
    bool silent = false;
    std::string unanswered; // letters not answered
    uint32_t wrongBaud = 0, noiseEvery = 0, dropEvery = 0;
    // The host pointer over the DOSBox window as the finger.
    bool pointer = false;
    unsigned long pointerWindow = 0; // 0: the first window titled "DOSBox..."
};

// Reads the command line; false with a message on bad usage. `help` is set
// for --help.
bool parseBridgeOptions(int argc, char** argv, BridgeOptions& options, std::string& error,
                        bool& help);
extern const char* const BRIDGE_USAGE;

// Serves connections until the time limit or a fatal error; returns the exit
// code. With a `pointer` it is looked at once per report interval.
int runBridge(const BridgeOptions& options, PointerSource* pointer = nullptr);

} // namespace emu
