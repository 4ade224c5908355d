// Touch script parsing.
#include <gtest/gtest.h>

#include "emu/script.h"

using namespace emu;
using Op = Script::Op;

TEST(Script, ParsesEveryCommandWithNestedBlocksAndComments)
{
    const char* text =
        "# calibration corner\n"
        "screen 1024 768\n"
        "rate 50   # slower\n"
        "\n"
        "repeat 2\n"
        "  touch 10.5 20\n"
        "  repeat 3\n"
        "    drag 30 40 1.5s\n"
        "    move 1 2\n"
        "  end\n"
        "  hold 200ms\n"
        "  lift\n"
        "end\n"
        "wait 500us\n"
        "raw 2047 0\n";
    Script s;
    std::string error;
    ASSERT_TRUE(Script::parse(text, s, error)) << error;
    ASSERT_EQ(s.steps.size(), 5u);
    EXPECT_EQ(s.steps[0].op, Op::Screen);
    EXPECT_EQ(s.steps[0].x, 1024);
    EXPECT_EQ(s.steps[0].y, 768);
    EXPECT_EQ(s.steps[1].count, 50u);
    const Script::Step& outer = s.steps[2];
    EXPECT_EQ(outer.op, Op::Repeat);
    EXPECT_EQ(outer.count, 2u);
    ASSERT_EQ(outer.body.size(), 4u);
    EXPECT_EQ(outer.body[0].x, 10.5);
    EXPECT_EQ(outer.body[0].line, 6);
    const Script::Step& inner = outer.body[1];
    ASSERT_EQ(inner.body.size(), 2u);
    EXPECT_EQ(inner.body[0].op, Op::Drag);
    EXPECT_EQ(inner.body[0].durationNs, 1500000000u);
    EXPECT_EQ(outer.body[2].durationNs, 200000000u);
    EXPECT_EQ(outer.body[3].op, Op::Lift);
    EXPECT_EQ(s.steps[3].durationNs, 500000u);
    EXPECT_EQ(s.steps[4].op, Op::Raw);
    EXPECT_EQ(s.steps[4].x, 2047);
}

TEST(Script, ErrorsNameTheLine)
{
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"touch 1", "line 1: 'touch' takes 2 arguments"},
        {"lift\nlift now", "line 2: 'lift' takes 0 arguments"},
        {"\n\njump 1 2", "line 3: unknown command 'jump'"},
        {"touch x 1", "line 1: bad number 'x'"},
        {"hold 200", "line 1: bad duration '200'"},
        {"hold 2min", "line 1: bad duration '2min'"},
        {"wait -1s", "line 1: bad duration '-1s'"},
        {"rate 0", "line 1: rate must be"},
        {"rate 2.5", "line 1: bad count '2.5'"},
        {"screen 0 200", "line 1: screen extent out of range"},
        {"raw 2048 0", "line 1: raw values must be 0..2047"},
        {"lift\nend", "line 2: 'end' without 'repeat'"},
        {"repeat 2\ntouch 1 1\nrepeat 3\nend", "line 1: 'repeat' without 'end'"},
        {"repeat -1\nend", "line 1: bad count '-1'"},
        {"repeat 100000\nrepeat 100000\nwait 1ms\nend\nend", "runs more than"},
    };
    for (const Case& c : cases) {
        Script s;
        s.steps.resize(1); // a failed parse leaves nothing behind
        std::string error;
        EXPECT_FALSE(Script::parse(c.text, s, error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " -> " << error;
        EXPECT_TRUE(s.steps.empty());
    }
}
