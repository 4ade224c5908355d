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
    static constexpr uint16_t FIRST_SEGMENT = 0x2000;
    static constexpr uint16_t SEGMENT_STEP = 0x1000;
    static constexpr uint16_t DATA_BASE = 0x100; // offsets start here, as after a PSP

    InstanceTable();
    // Puts the region back to its load-time contents and makes instance 0
    // (the shell the tests speak for) the only, current one.
    void reset();

    int current() const { return current_; }
    // Creates a fresh instance (static data as loaded); returns its index or
    // -1. Slots are taken in turn, so that memory a program freed stays
    // unused as long as possible and a stale far address into it is caught.
    int create(const std::string& name);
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

    uint16_t segmentOf(int index) const { return uint16_t(FIRST_SEGMENT + index * SEGMENT_STEP); }
    int indexOfSegment(uint16_t segment) const; // -1 when it is not an instance segment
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
        std::string name;
        std::string freedBy;
        std::vector<uint8_t> image;
    };
    void saveLive(int index);
    void loadLive(int index);
    Slot slots_[MAX_INSTANCES];
    int current_ = 0;
    int lastCreated_ = 0;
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
