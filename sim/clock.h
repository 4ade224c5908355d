// The simulated PC's virtual clock: time advances only through the
// simulation, and devices schedule their future events on it.
#pragma once
#include <cstdint>
#include <functional>
#include <map>

namespace sim {

using Time = uint64_t; // nanoseconds since the machine started
constexpr Time US = 1000;
constexpr Time MS = 1000 * US;
constexpr Time SECOND = 1000 * MS;

class Clock {
public:
    using EventId = uint64_t;

    Time now() const { return now_; }
    // Runs `action` when the clock reaches `at` (at once if `at` is not in the future,
    // at the next advance). Events at the same time run in scheduling order.
    EventId schedule(Time at, std::function<void()> action);
    void cancel(EventId id);
    // The time of the earliest pending event, or UINT64_MAX.
    Time nextEventTime() const;
    // Moves the clock to `target`, running due events in time order. An event
    // may schedule further events; those that fall before `target` run too.
    // `afterEvent` runs after each event (the machine delivers interrupts there).
    void advanceTo(Time target, const std::function<void()>& afterEvent = {});
    void reset();

private:
    struct Key {
        Time at;
        EventId id;
        bool operator<(const Key& o) const { return at != o.at ? at < o.at : id < o.id; }
    };
    Time now_ = 0;
    EventId nextId_ = 1;
    std::map<Key, std::function<void()>> events_;
    std::map<EventId, Time> times_;
};

} // namespace sim
