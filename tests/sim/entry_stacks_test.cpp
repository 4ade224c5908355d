// Where an entry starts on its private stack, as the DOS entry body decides
// it: the model fails where an entry would start over frames in use.
#include <gtest/gtest.h>

#include "sim/entry_stacks.h"
#include "sim/machine.h"

namespace {

enum { DRIVER = 1, HOOK = 2 };

// One step: instance, what it does ('e' enter a stack, 'c' call out, 'r'
// open the reserve) and the stack entered.
struct Step {
    int instance;
    char action;
    const char* stack;
};

struct Case {
    const char* what;
    std::vector<Step> steps;
    bool faults; // the last step
};

TEST(EntryStacks, AnEntryFromAnotherStackStartsClearOfFramesInUseOrFaults)
{
    const Case cases[] = {
        {"nested on its own stack", {{DRIVER, 'e', "port"}, {DRIVER, 'e', "port"}}, false},
        {"through a hook on its own stack",
         {{DRIVER, 'e', "port"}, {HOOK, 'e', "hook"}, {HOOK, 'c', ""}, {DRIVER, 'e', "port"}}, true},
        {"below the driver's call-out",
         {{DRIVER, 'e', "port"}, {DRIVER, 'c', ""}, {HOOK, 'e', "hook"}, {DRIVER, 'e', "port"}}, false},
        {"into the open reserve",
         {{DRIVER, 'e', "port"}, {DRIVER, 'r', ""}, {HOOK, 'e', "hook"}, {DRIVER, 'e', "port"}}, false},
        {"onto a free stack of the program, below a call-out elsewhere",
         {{DRIVER, 'e', "port"}, {DRIVER, 'c', ""}, {HOOK, 'e', "hook"}, {DRIVER, 'e', "mouse"}}, false},
        {"the latest call-out lies in another stack",
         {{DRIVER, 'e', "port"}, {DRIVER, 'e', "mouse"}, {DRIVER, 'c', ""}, {HOOK, 'e', "hook"},
          {DRIVER, 'e', "port"}},
         true},
        {"onto a free stack of the program, no call-out",
         {{DRIVER, 'e', "port"}, {HOOK, 'e', "hook"}, {DRIVER, 'e', "mouse"}}, false},
    };
    for (const Case& c : cases) {
        sim::EntryStacks stacks;
        bool faulted = false;
        for (const Step& s : c.steps) {
            try {
                if (s.action == 'e')
                    stacks.enter(s.instance, s.stack, "entry");
                else if (s.action == 'c')
                    stacks.callOut(s.instance);
                else
                    stacks.openReserve(s.instance);
            } catch (const sim::MachineFault&) {
                faulted = true;
            }
        }
        EXPECT_EQ(faulted, c.faults) << c.what;
    }
}

} // namespace
