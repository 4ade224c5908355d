#include "sim/controller_link.h"

namespace sim {

ControllerLink::ControllerLink(Machine& machine, int uartIndex, emu::Controller::Config config)
    : machine_(machine), controller_(std::move(config)), uart_(&machine.uart(uartIndex)),
      token_(std::make_shared<bool>(true))
{
    uart_->attach(this);
}

ControllerLink::ControllerLink(Machine& machine, emu::Controller::Config config)
    : machine_(machine), controller_(std::move(config)), token_(std::make_shared<bool>(true))
{
    machine.kbc().attachAux(this);
}

ControllerLink::~ControllerLink()
{
    *token_ = false;
    if (uart_)
        uart_->attach(nullptr);
    else
        machine_.kbc().attachAux(nullptr);
    if (controllerEvent_)
        machine_.clock().cancel(controllerEvent_);
}

void ControllerLink::play(const emu::Script& script)
{
    controller_.play(script, machine_.clock().now());
    scheduleController();
    pump();
}

void ControllerLink::fromPc(uint8_t byte, uint32_t baud)
{
    controller_.receive(byte, baud, machine_.clock().now());
    scheduleController();
    pump();
}

void ControllerLink::fromPc(uint8_t byte)
{
    controller_.receive(byte, 0, machine_.clock().now());
    scheduleController();
    pump();
}

void ControllerLink::scheduleController()
{
    if (controllerEvent_)
        machine_.clock().cancel(controllerEvent_);
    controllerEvent_ = 0;
    Time next = controller_.nextEventNs();
    if (next == UINT64_MAX)
        return;
    std::weak_ptr<bool> alive = token_;
    controllerEvent_ = machine_.clock().schedule(next, [this, alive] {
        if (alive.expired() || !*alive.lock())
            return;
        controllerEvent_ = 0;
        controller_.advance(machine_.clock().now());
        scheduleController();
        pump();
    });
}

void ControllerLink::pump()
{
    if (!uart_) {
        while (controller_.hasOutput())
            machine_.kbc().auxSend(controller_.takeOutput());
        return;
    }
    if (lineBusy_ || !controller_.hasOutput())
        return;
    uint8_t byte = controller_.takeOutput();
    uint32_t baud = controller_.baud();
    lineBusy_ = true;
    std::weak_ptr<bool> alive = token_;
    // Start bit, 8 data bits, stop bit.
    machine_.clock().schedule(machine_.clock().now() + 10 * SECOND / baud, [this, alive, byte, baud] {
        if (alive.expired() || !*alive.lock())
            return;
        lineBusy_ = false;
        uart_->receive(byte, baud);
        pump();
    });
}

} // namespace sim
