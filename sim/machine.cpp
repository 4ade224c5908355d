// The simulated PC's core: memory, I/O bus, interrupt delivery, code table.
#include "sim/machine.h"

#include <cstring>

#include "pc/hw/hercules.h"
#include "pc/hw/kbc8042.h"
#include "pc/hw/pic8259.h"
#include "pc/hw/vga.h"
#include "sim/machine_impl.h"

namespace sim {
namespace {

Machine* currentMachine = nullptr;

constexpr uint16_t SYSTEM_SEGMENT = 0xF000;
constexpr uint32_t MEMORY_BYTES = 0x110000; // up to FFFF:FFFF without wrapping

// Entry descriptors are static objects of the suite's code: the same in
// every instance, so one table serves the whole process.
std::vector<const pcsim::EntryDescriptor*>& entryTable()
{
    static std::vector<const pcsim::EntryDescriptor*> table;
    return table;
}

std::vector<uint16_t (*)(uint16_t)>& nearTable()
{
    static std::vector<uint16_t (*)(uint16_t)> table;
    return table;
}

// Restores the interrupt flag when an interrupt routine returns (the flags
// that iret pops), also when a program exit unwinds through it.
class FlagRestore {
public:
    FlagRestore(bool& flag, bool value, InterruptOffWatch& watch) : flag_(flag), saved_(flag), watch_(watch)
    {
        set(value);
    }
    ~FlagRestore() { set(saved_); }
private:
    void set(bool value)
    {
        flag_ = value;
        watch_.flagChanged(value);
    }
    bool& flag_;
    bool saved_;
    InterruptOffWatch& watch_;
};

} // namespace

Machine::Impl::Impl(Machine& m) : machine(m), memory(MEMORY_BYTES, 0) {}

Machine::Machine(Config config) : config_(std::move(config)), impl_(std::make_unique<Impl>(*this))
{
    currentMachine = this;
    Impl& im = *impl_;
    im.pic = std::make_unique<Pic8259Pair>();
    for (int i = 0; i < 2; ++i) {
        im.uarts[i] = std::make_unique<Uart8250>(clock_, [this, i](bool level) {
            impl_->pic->setIrq(config_.uartIrq[i], level);
        }, config_.uartChip[i]);
        Uart8250* uart = im.uarts[i].get();
        uint16_t base = config_.uartBase[i];
        mapPorts(base, 8, [uart, base](uint16_t port) { return uart->read(uint16_t(port - base)); },
                 [uart, base](uint16_t port, uint8_t v) { uart->write(uint16_t(port - base), v); });
    }
    im.kbc = std::make_unique<Kbc8042>(
        clock_, [this](bool level) { impl_->pic->setIrq(KBC_IRQ_KEYBOARD, level); },
        [this](bool level) { impl_->pic->setIrq(KBC_IRQ_AUX, level); });
    Kbc8042* kbc = im.kbc.get();
    mapPorts(KBC_DATA, 1, [kbc](uint16_t p) { return kbc->read(p); }, [kbc](uint16_t p, uint8_t v) { kbc->write(p, v); });
    mapPorts(KBC_STATUS, 1, [kbc](uint16_t p) { return kbc->read(p); }, [kbc](uint16_t p, uint8_t v) { kbc->write(p, v); });
    Pic8259Pair* pic = im.pic.get();
    for (uint16_t base : {uint16_t(PIC_MASTER_COMMAND), uint16_t(PIC_SLAVE_COMMAND)})
        mapPorts(base, 2, [pic](uint16_t p) { return pic->read(p); }, [pic](uint16_t p, uint8_t v) { pic->write(p, v); });
    im.video = std::make_unique<VideoAdapter>(config_.videoAdapter, clock_, &im.memory[VideoAdapter::HERCULES_PAGE0]);
    VideoAdapter* video = im.video.get();
    auto videoRead = [video](uint16_t p) { return video->read(p); };
    auto videoWrite = [video](uint16_t p, uint8_t v) { video->write(p, v); };
    if (video->egaOrVga()) {
        mapPorts(VGA_SEQ_INDEX, 2, videoRead, videoWrite);
        mapPorts(VGA_GC_INDEX, 2, videoRead, videoWrite);
    } else if (config_.videoAdapter == VideoAdapterKind::Hercules) {
        mapPorts(HERC_CRTC_INDEX, 2, videoRead, videoWrite);
        mapPorts(HERC_MODE_CONTROL, 1, videoRead, videoWrite);
        mapPorts(HERC_STATUS, 1, videoRead, videoWrite);
        mapPorts(HERC_CONFIG, 1, videoRead, videoWrite);
    }
    im.installBios();
    im.installDosVectors();
    im.setUpMemory();
    im.setUpDrive();
}

Machine::~Machine()
{
    impl_->removeTemporaryDrive();
    if (currentMachine == this)
        currentMachine = nullptr;
}

Machine& Machine::current()
{
    if (!currentMachine)
        throw MachineFault("the platform layer was used with no simulated PC");
    return *currentMachine;
}

Uart8250& Machine::uart(int index) { return *impl_->uarts[index]; }
Pic8259Pair& Machine::pic() { return *impl_->pic; }
Kbc8042& Machine::kbc() { return *impl_->kbc; }
VideoAdapter& Machine::video() { return *impl_->video; }
const std::string& Machine::console() const { return impl_->console; }
uint16_t Machine::cursorShape() const { return impl_->cursorShape; }
uint16_t Machine::cursorPosition() const { return impl_->cursorPosition; }

uint8_t* Machine::physical(uint32_t address)
{
    if (address >= MEMORY_BYTES)
        throw MachineFault("physical address beyond memory");
    return &impl_->memory[address];
}

uint8_t* Machine::Impl::farBytes(FarPtr p, uint16_t length)
{
    int index = instances.indexOfSegment(p.segment);
    if (index >= 0) {
        uint8_t* bytes = instances.resolve(index, p.offset, length);
        if (!bytes && !instances.alive(index) && !instances.freedBy(index).empty()) {
            char text[128];
            snprintf(text, sizeof text, "far access %04X:%04X (%u bytes) into memory that %s freed when it ended",
                     p.segment, p.offset, length, instances.freedBy(index).c_str());
            throw MachineFault(text);
        }
        if (!bytes) {
            char text[96];
            snprintf(text, sizeof text, "far access %04X:%04X (%u bytes) outside a program's static data",
                     p.segment, p.offset, length);
            throw MachineFault(text);
        }
        return bytes;
    }
    uint32_t address = uint32_t(p.segment) * 16 + p.offset;
    return &memory[address];
}

uint8_t* Machine::farBytes(FarPtr p, uint16_t length) { return impl_->farBytes(p, length); }
uint16_t Machine::currentSegment() const { return impl_->instances.segmentOf(impl_->instances.current()); }
uint8_t Machine::read8(FarPtr p) { return *impl_->farBytes(p, 1); }
void Machine::write8(FarPtr p, uint8_t v) { *impl_->farBytes(p, 1) = v; }

void Machine::mapPorts(uint16_t first, uint16_t count, std::function<uint8_t(uint16_t)> read,
                       std::function<void(uint16_t, uint8_t)> write)
{
    impl_->ports.insert(impl_->ports.begin(), PortRange{first, count, std::move(read), std::move(write)});
}

uint8_t Machine::in(uint16_t port)
{
    for (PortRange& r : impl_->ports)
        if (port >= r.first && port < r.first + r.count)
            return r.read(port);
    return 0xFF; // nothing drives the bus
}

void Machine::out(uint16_t port, uint8_t value)
{
    for (PortRange& r : impl_->ports) {
        if (port >= r.first && port < r.first + r.count) {
            r.write(port, value);
            return;
        }
    }
}

void Machine::setInterruptFlag(bool enabled)
{
    interruptFlag_ = enabled;
    interruptOffWatch_.flagChanged(enabled);
    if (enabled)
        deliverPendingInterrupts();
}

void Machine::platformCall()
{
    clock_.advanceTo(clock_.now() + config_.ioCost, [this] { deliverPendingInterrupts(); });
    impl_->updateTicks();
    deliverPendingInterrupts();
}

void Machine::wait(Time duration)
{
    Time target = clock_.now() + duration;
    clock_.advanceTo(target, [this] {
        impl_->updateTicks();
        deliverPendingInterrupts();
    });
    impl_->updateTicks();
    deliverPendingInterrupts();
}

void Machine::deliverPendingInterrupts()
{
    while (interruptFlag_ && impl_->pic->interruptPending()) {
        uint8_t vector = impl_->pic->acknowledge();
        FlagRestore during(interruptFlag_, false, interruptOffWatch_);
        Regs regs{};
        callFar(impl_->vectorTarget(vector), regs, true);
    }
}

// A vector a program left pointing into itself when DOS ended it.
FarCode Machine::Impl::vectorTarget(uint8_t vector)
{
    FarCode code = machine.getVectorOf(vector);
    int index = instances.indexOfSegment(code.segment);
    if (index > 0 && !instances.alive(index)) {
        char text[128];
        snprintf(text, sizeof text, "INT %02Xh through its vector %04X:%04X, into memory that %s freed when it ended",
                 vector, code.segment, code.offset,
                 instances.freedBy(index).empty() ? "no program" : instances.freedBy(index).c_str());
        throw MachineFault(text);
    }
    return code;
}

FarCode Machine::getVectorOf(uint8_t vector)
{
    uint8_t* entry = physical(uint32_t(vector) * 4);
    return FarCode{uint16_t(entry[0] | entry[1] << 8), uint16_t(entry[2] | entry[3] << 8)};
}

void Machine::setVectorOf(uint8_t vector, FarCode code)
{
    uint8_t* entry = physical(uint32_t(vector) * 4);
    entry[0] = uint8_t(code.offset);
    entry[1] = uint8_t(code.offset >> 8);
    entry[2] = uint8_t(code.segment);
    entry[3] = uint8_t(code.segment >> 8);
}

FarCode Machine::codeAddress(const pcsim::EntryDescriptor& entry)
{
    auto& table = entryTable();
    size_t index = 0;
    while (index < table.size() && table[index] != &entry)
        ++index;
    if (index == table.size())
        table.push_back(&entry);
    return FarCode{uint16_t(index + 1), impl_->instances.segmentOf(impl_->instances.current())};
}

FarCode Machine::systemRoutine(const std::string& name, std::function<void(Regs&)> routine)
{
    impl_->systemRoutines.push_back(SystemRoutine{name, std::move(routine)});
    return FarCode{uint16_t(impl_->systemRoutines.size()), SYSTEM_SEGMENT};
}

void Machine::callInterrupt(uint8_t vector, Regs& regs)
{
    {
        FlagRestore during(interruptFlag_, false, interruptOffWatch_);
        callFar(impl_->vectorTarget(vector), regs, true);
    }
    if (interruptFlag_)
        deliverPendingInterrupts();
}

void Machine::callFar(FarCode code, Regs& regs, bool asInterrupt)
{
    if (farCodeIsNull(code))
        throw MachineFault("call through a null far address (an interrupt vector or callback that is 0:0)");
    if (code.segment == SYSTEM_SEGMENT) {
        if (code.offset == 0 || code.offset > impl_->systemRoutines.size())
            throw MachineFault("call into the BIOS at an address where no routine is");
        // Copy: a routine may register further routines while it runs.
        auto routine = impl_->systemRoutines[code.offset - 1].routine;
        routine(regs);
        return;
    }
    int index = impl_->instances.indexOfSegment(code.segment);
    auto& table = entryTable();
    if (index < 0 || code.offset == 0 || code.offset > table.size()) {
        char text[80];
        snprintf(text, sizeof text, "call to %04X:%04X, where no code is", code.segment, code.offset);
        throw MachineFault(text);
    }
    if (!impl_->instances.alive(index)) {
        char text[96];
        snprintf(text, sizeof text, "call to %04X:%04X, into a program that has exited", code.segment, code.offset);
        throw MachineFault(text);
    }
    const pcsim::EntryDescriptor& entry = *table[code.offset - 1];
    if ((entry.kind == pcsim::ENTRY_INTERRUPT) != asInterrupt)
        throw MachineFault(std::string("entry ") + entry.name + (asInterrupt ? " is not an interrupt routine" : " is not far-callable"));
    InstanceScope scope(impl_->instances, index);
    EntryUse stack(impl_->entryStacks, index, entry.stack, entry.name);
    EntryFrame frame{};
    frameFromRegs(regs, frame);
    entry.handler(frame);
    regsFromFrame(frame, regs);
}

void Machine::beginCallOut() { impl_->entryStacks.callOut(impl_->instances.current()); }
void Machine::endCallOut() { impl_->entryStacks.endPoint(); }
void Machine::openEntryReserve() { impl_->entryStacks.openReserve(impl_->instances.current()); }
void Machine::closeEntryReserve() { impl_->entryStacks.endPoint(); }

CallOut::CallOut(Machine& machine) : machine_(machine) { machine_.beginCallOut(); }
CallOut::~CallOut() { machine_.endCallOut(); }

uint16_t Machine::nearCode(uint16_t (*fn)(uint16_t))
{
    auto& table = nearTable();
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i] == fn)
            return uint16_t(i + 1);
    table.push_back(fn);
    return uint16_t(table.size());
}

uint16_t Machine::callNearCode(uint16_t code, uint16_t arg)
{
    auto& table = nearTable();
    if (code == 0 || code > table.size())
        throw MachineFault("near call to an address where no code is");
    return table[code - 1](arg);
}

int Machine::residentCount() const { return impl_->instances.residentCount(); }

void Machine::typeKey(uint16_t key) { impl_->keys.push_back(key); }

// Ctrl held around a key, as the keyboard sends it.
static void pressWithCtrl(Kbc8042& kbc, uint8_t scan)
{
    for (uint8_t code : {uint8_t(SCAN_CTRL), scan, uint8_t(scan | SCAN_RELEASED), uint8_t(SCAN_CTRL | SCAN_RELEASED)})
        kbc.keyboardSend(code);
}

void Machine::pressCtrlBreak() { pressWithCtrl(*impl_->kbc, SCAN_SCROLL_LOCK); }
void Machine::pressCtrlC() { pressWithCtrl(*impl_->kbc, SCAN_C); }

void Machine::Impl::updateTicks()
{
    // The PIT runs at 1193182 Hz and the BIOS counts every 65536th cycle.
    unsigned __int128 ticks = (unsigned __int128)machine.clock().now() * TIMER_HZ / (TIMER_TICK_CYCLES * SECOND);
    uint32_t value = uint32_t(ticks % 0x1800B0);
    uint8_t* bda = &memory[0x46C];
    for (int i = 0; i < 4; ++i)
        bda[i] = uint8_t(value >> (8 * i));
}

} // namespace sim
