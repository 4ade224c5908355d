#include "sim/instances.h"

#include <cstring>
#include <stdexcept>

extern "C" uint8_t __suite_state_start[];
extern "C" uint8_t __suite_state_end[];

namespace sim {
namespace {

// The region holds sanitizer redzones between objects; copy it byte by byte
// without instrumentation.
__attribute__((no_sanitize("address"))) void copyBytes(uint8_t* to, const uint8_t* from, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        to[i] = from[i];
}

// The region as the loader left it, taken before any suite code ran (the
// suite's statics are constant-initialised, so nothing has changed it yet).
std::vector<uint8_t>& loadImage()
{
    static std::vector<uint8_t> image;
    return image;
}

__attribute__((constructor)) void captureLoadImage()
{
    std::vector<uint8_t>& image = loadImage();
    image.resize(InstanceTable::regionSize());
    copyBytes(image.data(), InstanceTable::regionStart(), image.size());
}

} // namespace

uint8_t* InstanceTable::regionStart() { return __suite_state_start; }
size_t InstanceTable::regionSize() { return size_t(__suite_state_end - __suite_state_start); }

InstanceTable::InstanceTable()
{
    if (regionSize() + DATA_BASE > 0x10000)
        throw std::runtime_error("the suite's static data no longer fits one 64 KiB segment");
    reset();
}

void InstanceTable::reset()
{
    for (Slot& s : slots_)
        s = Slot{};
    copyBytes(regionStart(), loadImage().data(), regionSize());
    slots_[0].alive = true;
    slots_[0].name = "COMMAND";
    slots_[0].segment = SHELL_SEGMENT;
    slots_[0].psp = SHELL_SEGMENT;
    current_ = 0;
    lastCreated_ = 0;
}

int InstanceTable::create(const std::string& name, uint16_t segment)
{
    for (int step = 1; step < MAX_INSTANCES; ++step) {
        int i = 1 + (lastCreated_ + step - 1) % (MAX_INSTANCES - 1);
        if (!slots_[i].alive) {
            slots_[i] = Slot{};
            slots_[i].alive = true;
            slots_[i].name = name;
            slots_[i].segment = segment;
            slots_[i].psp = segment;
            slots_[i].serial = ++created_;
            slots_[i].image = loadImage();
            lastCreated_ = i;
            return i;
        }
    }
    return -1;
}

int InstanceTable::freeSlots() const
{
    int n = 0;
    for (int i = 1; i < MAX_INSTANCES; ++i)
        n += !slots_[i].alive;
    return n;
}

void InstanceTable::release(int index)
{
    if (index > 0 && index < MAX_INSTANCES && index != current_) {
        Slot ended;
        ended.freedBy = slots_[index].name;
        ended.segment = slots_[index].segment;
        ended.serial = slots_[index].serial;
        slots_[index] = ended;
    }
}

int InstanceTable::residentCount() const
{
    int n = 0;
    for (const Slot& s : slots_)
        n += s.alive && s.resident;
    return n;
}

void InstanceTable::saveLive(int index)
{
    slots_[index].image.resize(regionSize());
    copyBytes(slots_[index].image.data(), regionStart(), regionSize());
}

void InstanceTable::loadLive(int index)
{
    copyBytes(regionStart(), slots_[index].image.data(), regionSize());
}

int InstanceTable::switchTo(int index)
{
    int previous = current_;
    if (index == current_)
        return previous;
    if (!alive(index))
        throw std::runtime_error("code of a program that is no longer in memory was entered");
    if (alive(current_))
        saveLive(current_);
    loadLive(index);
    current_ = index;
    return previous;
}

int InstanceTable::indexOfSegment(uint16_t segment) const
{
    int found = -1;
    for (int i = 0; i < MAX_INSTANCES; ++i) {
        const Slot& s = slots_[i];
        if (s.segment != segment || (!s.alive && s.freedBy.empty()))
            continue;
        if (s.alive)
            return i;
        if (found < 0 || s.serial > slots_[found].serial)
            found = i;
    }
    return found;
}

void InstanceTable::move(int index, uint16_t segment)
{
    slots_[index].segment = segment;
    slots_[index].moved = true;
}

uint8_t* InstanceTable::resolve(int index, uint16_t offset, uint16_t length)
{
    if (!alive(index) || offset < DATA_BASE || size_t(offset - DATA_BASE) + length > regionSize())
        return nullptr;
    size_t at = offset - DATA_BASE;
    if (index == current_)
        return regionStart() + at;
    return slots_[index].image.data() + at;
}

} // namespace sim
