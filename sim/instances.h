// Program instances in one host process: each suite program that runs, and
// each one that stays resident, has its own image of the suite's static data.
// The image of the running instance is live in the gathered region; the
// others are kept in saved copies and swapped in when code of theirs runs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

class InstanceTable {
public:
    static constexpr int MAX_INSTANCES = 8;
    static constexpr uint16_t DATA_BASE = 0x100; // offsets start here, as after a PSP
    static constexpr uint16_t SHELL_SEGMENT = 0x0600; // the shell's PSP, below DOS's memory blocks

    InstanceTable();
    // Puts the region back to its load-time contents and makes instance 0
    // (the shell the tests speak for) the only, current one.
    void reset();

    int current() const { return current_; }
    // Creates a fresh instance (static data as loaded) at a segment, its
    // program segment prefix; returns its index or -1. Slots are taken in
    // turn, so that what a freed program left is remembered as long as
    // possible for the fault messages.
    int create(const std::string& name, uint16_t segment);
    int freeSlots() const;
    // Its memory goes back to DOS; the name is kept for the fault messages.
    void release(int index);
    void setResident(int index) { slots_[index].resident = true; }
    bool alive(int index) const { return index >= 0 && index < MAX_INSTANCES && slots_[index].alive; }
    bool resident(int index) const { return alive(index) && slots_[index].resident; }
    const std::string& name(int index) const { return slots_[index].name; }
    // The program whose memory this was, when it has ended ("" if none did).
    const std::string& freedBy(int index) const { return slots_[index].freedBy; }
    int residentCount() const;
    // Makes `index` the live instance; returns the one that was live.
    int switchTo(int index);

    uint16_t segmentOf(int index) const { return slots_[index].segment; }
    // Where DOS loaded it: its PSP, which owns its memory.
    uint16_t pspOf(int index) const { return slots_[index].psp; }
    // The program now lives at another segment (its resident part moved
    // there), and stays alive when its first memory goes back to DOS.
    void move(int index, uint16_t segment);
    bool moved(int index) const { return alive(index) && slots_[index].moved; }
    // The live instance at the segment, else the one that last ended there;
    // -1 when no program was ever there.
    int indexOfSegment(uint16_t segment) const;
    // Host address of offset in an instance's data (live or saved), or null
    // when the offset is outside its static data.
    uint8_t* resolve(int index, uint16_t offset, uint16_t length);

    // The live region, for near references.
    static uint8_t* regionStart();
    static size_t regionSize();

private:
    struct Slot {
        bool alive = false;
        bool resident = false;
        bool moved = false;
        uint16_t segment = 0;
        uint16_t psp = 0;
        uint64_t serial = 0; // the order of creation
        std::string name;
        std::string freedBy;
        std::vector<uint8_t> image;
    };
    void saveLive(int index);
    void loadLive(int index);
    Slot slots_[MAX_INSTANCES];
    int current_ = 0;
    int lastCreated_ = 0;
    uint64_t created_ = 0;
};

// Keeps `index` live for the scope and puts the previous instance back, also
// when a program exit unwinds through it.
class InstanceScope {
public:
    InstanceScope(InstanceTable& table, int index) : table_(table), previous_(table.switchTo(index)) {}
    ~InstanceScope() { table_.switchTo(previous_); }
    InstanceScope(const InstanceScope&) = delete;
    InstanceScope& operator=(const InstanceScope&) = delete;
private:
    InstanceTable& table_;
    int previous_;
};

} // namespace sim
