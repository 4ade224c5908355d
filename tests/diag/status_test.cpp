// The status line on its own: at most 70 characters from column 3, appends
// that keep to that length, and the port indicator at the right end.
#include <gtest/gtest.h>

#include "diag/touchdiag.h"
#include "tests/winkit/kit_fixture.h"

namespace {

TEST(StatusLine, TextKeepsToSeventyCharactersAndTheIndicatorToTheRightEnd)
{
    sim::Machine m;
    kit::Screen screen{m};
    for (int column = 1; column <= 80; ++column)
        screen.put(25, column, 'x', 0x07);
    statusSet(std::string(80, 'a').c_str());
    EXPECT_EQ(screen.text(25, 1, 80), "xx" + std::string(70, 'a') + " xxxxxxx");
    EXPECT_EQ(screen.attr(25, 3), 0x1F);
    EXPECT_EQ(screen.attr(25, 73), 0x1F);
    EXPECT_EQ(screen.attr(25, 74), 0x07);
    statusAppend("bbb");
    EXPECT_EQ(screen.text(25, 3, 71), std::string(70, 'a') + " ");

    // An append writes over what is there without clearing first.
    statusSet("Call 5-point calibration...");
    screen.put(25, 40, 'z', 0x1F);
    statusAppend("OK");
    EXPECT_EQ(screen.text(25, 3, 38), "Call 5-point calibration...OK        z");

    selectionCopy.portId = PORT_ID_PS2;
    showPortIndicator();
    EXPECT_EQ(screen.text(25, 72, 9), "  [ PS2] ");
    EXPECT_EQ(screen.attr(25, 72), 0x1F);
    EXPECT_EQ(screen.attr(25, 80), 0x1F);
    selectionCopy.portId = 7; // not a port: an empty name, nothing past the brackets
    showPortIndicator();
    EXPECT_EQ(screen.text(25, 72, 9), "  [    ] ");
}

} // namespace
