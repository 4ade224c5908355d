// The 8042 keyboard controller; see kbc8042.h for where it departs from the chip.
#include "sim/kbc8042.h"

namespace sim {

namespace {

constexpr uint8_t STAT_UNLOCKED = 0x10; // keyboard lock switch open

constexpr uint8_t CMD_READ_COMMAND_BYTE = 0x20;
constexpr uint8_t CMD_WRITE_COMMAND_BYTE = 0x60;
constexpr uint8_t CMD_AUX_DISABLE = 0xA7;
constexpr uint8_t CMD_AUX_ENABLE = 0xA8;
constexpr uint8_t CMD_AUX_TEST = 0xA9;
constexpr uint8_t CMD_SELF_TEST = 0xAA;
constexpr uint8_t CMD_KBD_DISABLE = 0xAD;
constexpr uint8_t CMD_KBD_ENABLE = 0xAE;
constexpr uint8_t CMD_WRITE_OUTPUT_PORT = 0xD1;

constexpr uint8_t AUX_TEST_OK = 0x00;
constexpr uint8_t SELF_TEST_OK = 0x55;

} // namespace

Kbc8042::Kbc8042(Clock& clock, std::function<void(bool)> irq1, std::function<void(bool)> irq12)
    : clock_(clock), irq1_(std::move(irq1)), irq12_(std::move(irq12))
{
}

Kbc8042::~Kbc8042()
{
    if (inputEvent_)
        clock_.cancel(inputEvent_);
    if (wireEvent_)
        clock_.cancel(wireEvent_);
}

void Kbc8042::attachAux(AuxPeer* peer)
{
    aux_ = peer;
}

uint8_t Kbc8042::status() const
{
    return uint8_t((s_.outputFull ? KBC_STAT_OBF : 0) | (s_.inputFull ? KBC_STAT_IBF : 0) |
                   (s_.commandByte & CMDBYTE_SYSTEM ? KBC_STAT_SELFTEST : 0) |
                   (s_.inputIsCommand ? KBC_STAT_CMD : 0) | STAT_UNLOCKED |
                   (s_.outputFull && s_.outputFromAux ? KBC_STAT_AUXDATA : 0));
}

uint8_t Kbc8042::read(uint16_t port)
{
    if (port == KBC_STATUS)
        return status();
    if (port != KBC_DATA)
        return 0xFF;
    // Reading an empty buffer gives the last byte again.
    uint8_t value = s_.output;
    if (s_.outputFull) {
        s_.outputFull = false;
        s_.outputFromAux = false;
        pump();
        updateInterrupts();
    }
    return value;
}

void Kbc8042::write(uint16_t port, uint8_t value)
{
    if (port != KBC_DATA && port != KBC_COMMAND)
        return;
    s_.input = value;
    s_.inputIsCommand = port == KBC_COMMAND;
    if (s_.inputFull)
        return; // replaces the byte not yet taken
    s_.inputFull = true;
    inputEvent_ = clock_.schedule(clock_.now() + INPUT_TAKE_TIME, [this] { takeInput(); });
}

void Kbc8042::takeInput()
{
    inputEvent_ = 0;
    s_.inputFull = false;
    if (s_.inputIsCommand)
        command(s_.input);
    else
        data(s_.input);
    pump();
    updateInterrupts();
}

void Kbc8042::command(uint8_t cmd)
{
    s_.dataFor = 0;
    switch (cmd) {
    case CMD_READ_COMMAND_BYTE:
        s_.replies.push_back(s_.commandByte);
        break;
    case CMD_WRITE_COMMAND_BYTE:
    case CMD_WRITE_OUTPUT_PORT:
    case KBC_CMD_WRITE_AUX:
        s_.dataFor = cmd;
        break;
    case CMD_AUX_DISABLE:
        s_.commandByte |= CMDBYTE_AUX_OFF;
        break;
    case CMD_AUX_ENABLE:
        s_.commandByte &= ~CMDBYTE_AUX_OFF;
        break;
    case CMD_AUX_TEST:
        s_.replies.push_back(AUX_TEST_OK);
        break;
    case CMD_SELF_TEST:
        s_.commandByte |= CMDBYTE_SYSTEM;
        s_.replies.push_back(SELF_TEST_OK);
        break;
    case CMD_KBD_DISABLE:
        s_.commandByte |= CMDBYTE_KBD_OFF;
        break;
    case CMD_KBD_ENABLE:
        s_.commandByte &= ~CMDBYTE_KBD_OFF;
        break;
    default:
        break;
    }
}

void Kbc8042::data(uint8_t value)
{
    uint8_t target = s_.dataFor;
    s_.dataFor = 0;
    switch (target) {
    case CMD_WRITE_COMMAND_BYTE:
        s_.commandByte = value;
        break;
    case CMD_WRITE_OUTPUT_PORT:
        break; // A20 and reset lines: nothing to model
    case KBC_CMD_WRITE_AUX:
        if (aux_)
            aux_->fromPc(value);
        break;
    default:
        keyboardSend(AUX_ACK); // the keyboard acknowledges every command byte
        break;
    }
}

void Kbc8042::auxSend(uint8_t byte)
{
    s_.waiting.push_back({byte, true});
    pump();
}

void Kbc8042::keyboardSend(uint8_t scanCode)
{
    s_.waiting.push_back({scanCode, false});
    pump();
}

bool Kbc8042::sourceEnabled(bool aux) const
{
    return !(s_.commandByte & (aux ? CMDBYTE_AUX_OFF : CMDBYTE_KBD_OFF));
}

// Fills a free output buffer: the controller's answers first, else the next
// device byte, which takes WIRE_TIME to clock in. While the buffer is full the
// controller holds the device clocks, so devices keep their bytes.
void Kbc8042::pump()
{
    if (s_.outputFull)
        return;
    if (!s_.replies.empty()) {
        s_.output = s_.replies.front();
        s_.replies.pop_front();
        s_.outputFull = true;
        s_.outputFromAux = false;
        return;
    }
    if (s_.onWire)
        return;
    for (auto it = s_.waiting.begin(); it != s_.waiting.end(); ++it) {
        if (!sourceEnabled(it->fromAux))
            continue;
        s_.wire = *it;
        s_.waiting.erase(it);
        s_.onWire = true;
        wireEvent_ = clock_.schedule(clock_.now() + WIRE_TIME, [this] { wireDone(); });
        return;
    }
}

void Kbc8042::wireDone()
{
    wireEvent_ = 0;
    s_.onWire = false;
    if (s_.outputFull) {
        // An answer of the controller got in first: the device sends again later.
        s_.waiting.push_front(s_.wire);
    } else {
        s_.output = s_.wire.byte;
        s_.outputFull = true;
        s_.outputFromAux = s_.wire.fromAux;
    }
    pump();
    updateInterrupts();
}

void Kbc8042::updateInterrupts()
{
    bool kbd = s_.outputFull && !s_.outputFromAux && (s_.commandByte & CMDBYTE_IRQ1);
    bool aux = s_.outputFull && s_.outputFromAux && (s_.commandByte & CMDBYTE_IRQ12);
    if (kbd != s_.irq1) {
        s_.irq1 = kbd;
        if (irq1_)
            irq1_(kbd);
    }
    if (aux != s_.irq12) {
        s_.irq12 = aux;
        if (irq12_)
            irq12_(aux);
    }
}

} // namespace sim
