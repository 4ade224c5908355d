#include "sim/entry_stacks.h"

#include "sim/machine.h"

namespace sim {

// The stack the innermost running code of `instance` is on: that of its
// innermost entry, if the code of another program has not been entered
// since (a call-out's callee that is not a program runs on the caller's
// stack).
std::string EntryStacks::runningStack(int instance) const
{
    for (auto use = uses_.rbegin(); use != uses_.rend(); ++use)
        if (use->kind == Kind::Entry)
            return use->instance == instance ? use->stack : std::string();
    return std::string();
}

void EntryStacks::enter(int instance, const char* stack, const char* entryName)
{
    if (runningStack(instance) != stack) {
        bool pointSeen = false;
        for (auto use = uses_.rbegin(); use != uses_.rend(); ++use) {
            if (use->instance != instance)
                continue;
            if (use->kind == Kind::Entry) {
                if (use->stack == stack)
                    throw MachineFault(std::string(entryName) + " entered from another stack while " +
                                       use->entryName + " is interrupted on " + stack +
                                       ": it would start over that entry's frames");
            } else if (!pointSeen) {
                if (use->stack == stack)
                    break; // it starts below the program's latest call-out or reserve
                pointSeen = true; // that point lies elsewhere: it starts at the top
            }
        }
    }
    uses_.push_back(Use{Kind::Entry, instance, stack, entryName});
}

void EntryStacks::leave() { uses_.pop_back(); }

void EntryStacks::setPoint(int instance) { uses_.push_back(Use{Kind::Point, instance, runningStack(instance), {}}); }

void EntryStacks::endPoint() { uses_.pop_back(); }

} // namespace sim
