// Watches the simulated CPU's interrupt flag on the virtual clock: the
// longest stretch it stayed clear, interrupt routines and INT calls
// included, for tests of code that may keep a device's interrupt waiting
// only briefly.
#pragma once
#include "sim/clock.h"

namespace sim {

class InterruptOffWatch {
public:
    explicit InterruptOffWatch(const Clock& clock) : clock_(clock) {}

    // Called by the machine at every change of the flag.
    void flagChanged(bool enabled)
    {
        if (!enabled && !off_) {
            off_ = true;
            offSince_ = clock_.now();
        } else if (enabled && off_) {
            longest_ = longest();
            off_ = false;
        }
    }

    // Forgets the stretches so far; one that is running counts from now.
    void restart()
    {
        longest_ = 0;
        offSince_ = clock_.now();
    }

    // The longest stretch since the start or the last restart, a running one included.
    Time longest() const
    {
        Time running = off_ ? clock_.now() - offSince_ : 0;
        return running > longest_ ? running : longest_;
    }

private:
    const Clock& clock_;
    bool off_ = false;
    Time offSince_ = 0;
    Time longest_ = 0;
};

} // namespace sim
