#include "sim/clock.h"

namespace sim {

Clock::EventId Clock::schedule(Time at, std::function<void()> action)
{
    EventId id = nextId_++;
    events_.emplace(Key{at, id}, std::move(action));
    times_.emplace(id, at);
    return id;
}

void Clock::cancel(EventId id)
{
    auto t = times_.find(id);
    if (t == times_.end())
        return;
    events_.erase(Key{t->second, id});
    times_.erase(t);
}

Time Clock::nextEventTime() const
{
    return events_.empty() ? UINT64_MAX : events_.begin()->first.at;
}

void Clock::advanceTo(Time target, const std::function<void()>& afterEvent)
{
    while (!events_.empty() && events_.begin()->first.at <= target) {
        auto it = events_.begin();
        if (it->first.at > now_)
            now_ = it->first.at;
        auto action = std::move(it->second);
        times_.erase(it->first.id);
        events_.erase(it);
        action();
        if (afterEvent)
            afterEvent();
    }
    if (target > now_)
        now_ = target;
}

void Clock::reset()
{
    now_ = 0;
    events_.clear();
    times_.clear();
}

} // namespace sim
