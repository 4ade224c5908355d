// Wires a touch controller emulator to the simulated PC: a serial cable to a
// UART, or the auxiliary port of the 8042. Bytes from the controller are
// paced at its own baud rate (10 bit times each) or by the 8042.
#pragma once
#include <memory>

#include "emu/controller.h"
#include "sim/kbc8042.h"
#include "sim/machine.h"
#include "sim/uart8250.h"

namespace sim {

class ControllerLink : public SerialPeer, public AuxPeer {
public:
    // Serial: on COM1 (0) or COM2 (1).
    ControllerLink(Machine& machine, int uartIndex, emu::Controller::Config config = {});
    // PS/2: on the 8042's auxiliary port.
    ControllerLink(Machine& machine, emu::Controller::Config config);
    ~ControllerLink() override;

    emu::Controller& controller() { return controller_; }
    // Plays a touch script from now on.
    void play(const emu::Script& script);

    void fromPc(uint8_t byte, uint32_t baud) override; // serial
    void fromPc(uint8_t byte) override;                 // auxiliary port

private:
    void pump();
    void scheduleController();

    Machine& machine_;
    emu::Controller controller_;
    Uart8250* uart_ = nullptr;
    bool lineBusy_ = false;
    Clock::EventId controllerEvent_ = 0;
    std::shared_ptr<bool> token_;
};

} // namespace sim
