// Which private entry stacks are in use, and where an entry would start on
// its stack, decided as the DOS entry body (pc/dos/entry.S) decides it: an
// entry that interrupts code on its own stack nests below it; one that comes
// from any other stack switches to its stack's top, unless the program's
// latest call-out (callAsInterrupt, farCall) or an open reserve lies in that
// stack, where it starts below that point instead. An entry that would start
// at the top, or below a stale point, while interrupted code of the same
// stack still runs there would overwrite that code's frames: a MachineFault.
#pragma once
#include <string>
#include <vector>

namespace sim {

class EntryStacks {
public:
    // The entry `entryName` of instance `instance` on its stack `stack`.
    void enter(int instance, const char* stack, const char* entryName);
    void leave();
    // A call-out, or a reserve opened, by the code that runs now in
    // `instance`: both set the point below which its entries from other
    // stacks start.
    void callOut(int instance) { setPoint(instance); }
    void openReserve(int instance) { setPoint(instance); }
    void endPoint(); // the innermost call-out returned, or the innermost reserve closed

private:
    enum class Kind { Entry, Point };
    void setPoint(int instance);
    struct Use {
        Kind kind;
        int instance;
        std::string stack; // empty: not a private stack (a program's main line)
        std::string entryName;
    };
    std::string runningStack(int instance) const;
    std::vector<Use> uses_; // outermost first
};

// Pairs EntryStacks::enter with leave, also when a fault unwinds.
class EntryUse {
public:
    EntryUse(EntryStacks& stacks, int instance, const char* stack, const char* entryName) : stacks_(stacks)
    {
        stacks_.enter(instance, stack, entryName);
    }
    ~EntryUse() { stacks_.leave(); }
    EntryUse(const EntryUse&) = delete;
    EntryUse& operator=(const EntryUse&) = delete;
private:
    EntryStacks& stacks_;
};

} // namespace sim
