// The calibration tools' main loop marks each pass and its own end
// (pc/loop_timing.h), which the DOS timing builds of NOLDA, PERIX and GRUVEN
// time: marks recorded here in place of the product's empty ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/loop_timing.h"
#include "tests/tools/tool_helpers.h"
#include "tools/common/frame.h"

namespace {

struct Mark {
    bool end;
    int16_t target; // currentTarget when marked
    bool graphics;
};

std::vector<Mark> marks;
// The machine of the test that records; the other tools tests of this
// executable run with the marks doing nothing, as the product's do.
sim::Machine* marking;

void record(bool end)
{
    if (marking)
        marks.push_back(Mark{end, currentTarget, marking->video().graphics()});
}

} // namespace

void markLoopPass() { record(false); }
void markLoopEnd() { record(true); }

namespace {

using tools::at;
using tools::ToolPc;

TEST(LoopMarks, EveryPassOnTheGraphicsScreenThenOneEndInTextMode)
{
    // NOLDA's targets on the 640 x 480 screen.
    const std::string first = at(255 * 640 / 2048, 1792 * 480 / 2048);
    const std::string second = at(1792 * 640 / 2048, 255 * 480 / 2048);
    struct Case {
        const char* what;
        std::string script;
        sim::Time escAt; // 0: no Esc
        int exitCode;
        int16_t lastTargetInALoopPass;
    };
    const Case cases[] = {
        {"completed", "screen 640 480\nwait 300ms\ntouch " + first + "\nhold 1500ms\nlift\nwait 300ms\ntouch " +
                          second + "\nhold 1500ms\nlift\n",
         0, 0, 1},
        {"left by Esc", "", 1 * sim::SECOND, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ToolPc pc;
        pc.m.writeFile("C:\\korin.ini", "[Mapping]\r\nCOM1 = 0, 0, 1000, 1000, 0\r\n");
        auto& link = pc.serial(0);
        if (!c.script.empty())
            link.play(startup::script(c.script));
        if (c.escAt)
            pc.typeKeyAfter(c.escAt, tools::KEY_ESCAPE);
        marks.clear();
        marking = &pc.m;
        EXPECT_EQ(pc.run("NOLDA COM1").exitCode, c.exitCode);
        marking = nullptr;
        ASSERT_GE(marks.size(), 2u);
        EXPECT_TRUE(marks.back().end);
        EXPECT_FALSE(marks.back().graphics);
        int16_t target = 0;
        for (size_t i = 0; i + 1 < marks.size(); ++i) {
            EXPECT_FALSE(marks[i].end) << "mark " << i;
            EXPECT_TRUE(marks[i].graphics) << "mark " << i;
            EXPECT_GE(marks[i].target, target) << "mark " << i;
            target = marks[i].target;
        }
        EXPECT_EQ(target, c.lastTargetInALoopPass);
    }
}

} // namespace
