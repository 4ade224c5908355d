// KORIN's installation: the panel list, the settings file, the INT 33h entry
// and the resident exit, as a client program sees them afterwards; and the
// paths on which installation gives up; a 16550A panel port.
#include <gtest/gtest.h>

#include <filesystem>

#include "driver/install.h"
#include "api/korin_client.h"
#include "driver/state.h"
#include "pc/bios.h"
#include "port/port.h"
#include "port/ps2.h"
#include "port/serial.h"
#include "sim/uart8250.h"
#include "tests/driver/startup_helpers.h"
#include "tests/sim/programs/stack_hook.h"

namespace {

using startup::BANNER;
using startup::Pc;

// Walks the driver's panel list in simulated memory from the address that korinPanelList gives;
// the result is empty if that call fails. In each record the word at offset 0 is the port id and
// the word at offset 26 is the offset of the next record.
std::vector<uint16_t> residentPortIds(Pc& pc)
{
    std::vector<uint16_t> ids;
    FarPtr p{};
    if (!korinPanelList(p))
        return ids;
    // The link is an offset without a segment, so p keeps the segment of the first record and
    // offset 0 ends the list. The limit of 8 stops the walk if a damaged list leads back into
    // itself.
    for (int n = 0; p.offset != 0 && n < 8; ++n) {
        ids.push_back(pc.read16(p));
        p.offset = pc.read16(farAdd(p, 26));
    }
    return ids;
}

TEST(Install, PanelsOnCom1AndCom2GoResidentWithTheListNewestFirstAndTheFileWritten)
{
    Pc pc;
    pc.serial(0);
    pc.serial(1);
    FarCode before = pc.m.getVectorOf(MOUSE_VECTOR);
    sim::RunResult r = pc.run("KORIN");
    EXPECT_EQ(startup::lines(r.output),
              BANNER + "Test COM1...OK\nTest COM2...OK\nTest  PS2...no panel found\nDriver installed\n");
    EXPECT_TRUE(r.resident);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(pc.m.getVectorOf(MOUSE_VECTOR), before);
    EXPECT_EQ(residentPortIds(pc), (std::vector<uint16_t>{PORT_ID_COM2, PORT_ID_COM1}));
    EXPECT_EQ(pc.m.readFile("C:\\korin.ini"),
              "[MouseMode]\r\nMode = Normal\r\nSelectDelay = 32\r\nClickDelay = 32\r\nInPlaceX = 8\r\nInPlaceY = 8\r\n"
              "\r\n[Mapping]\r\nCOM2 = 0, 0, 1000, 1000, 0\r\nCOM1 = 0, 0, 1000, 1000, 0\r\n");
    // The self-reset of installation.
    Regs pos = pc.mouse(3);
    EXPECT_EQ(pos.bx, 0);
    EXPECT_EQ(pos.cx, 320);
    EXPECT_EQ(pos.dx, 100);
}

TEST(Install, TheResidentDriverFollowsTouchesOnEachPanel)
{
    Pc pc;
    sim::ControllerLink& com1 = pc.serial(0);
    sim::ControllerLink& com2 = pc.serial(1);
    ASSERT_TRUE(pc.run("KORIN").resident);

    // Only 20 ms are played here, so the state is read while the 100 ms touch still holds. The
    // expected values match raw / 2047 scaled to the screen and cut to whole numbers, with y
    // counted from the bottom: 256 * 640 / 2047 = 80.04 gives 80, and 200 - 1024 * 200 / 2047 =
    // 99.95 gives 99.
    pc.play(com1, "raw 256 1024\nwait 100ms\nlift\n", 20 * sim::MS);
    Regs down = pc.mouse(3);
    EXPECT_EQ(down.bx, 1);
    EXPECT_EQ(down.cx, 80);
    EXPECT_EQ(down.dx, 99);
    pc.m.wait(200 * sim::MS);
    EXPECT_EQ(pc.mouse(3).bx, 0);
    // Function 6 reports the releases of the button in BX and the place of the last one in CX and
    // DX, so the lift must have been counted where the touch was.
    Regs released = pc.mouse(6, 0);
    EXPECT_EQ(released.bx, 1);
    EXPECT_EQ(released.cx, 80);

    pc.play(com2, "raw 1024 1024\n", 20 * sim::MS);
    Regs other = pc.mouse(3);
    EXPECT_EQ(other.cx, 320);
    EXPECT_EQ(other.dx, 99);
}

TEST(Install, CallsTheDriverDoesNotServeComeBackUnchanged)
{
    Pc pc;
    pc.serial(0);
    ASSERT_TRUE(pc.run("KORIN").resident);
    for (uint16_t ax : {uint16_t(0xFFFF), uint16_t(0x8000), uint16_t(0x22), uint16_t(0x4000), uint16_t(0x5A50),
                        uint16_t(0x5A5F)}) {
        SCOPED_TRACE(ax);
        Regs in{};
        in.ax = ax;
        in.bx = 0x1111;
        in.cx = 0x2222;
        in.dx = 0x3333;
        in.si = 0x4444;
        in.di = 0x5555;
        in.es = 0x6666;
        Regs out = in;
        int86(MOUSE_VECTOR, out);
        EXPECT_EQ(out.ax, in.ax);
        EXPECT_EQ(out.bx, in.bx);
        EXPECT_EQ(out.cx, in.cx);
        EXPECT_EQ(out.dx, in.dx);
        EXPECT_EQ(out.si, in.si);
        EXPECT_EQ(out.di, in.di);
        EXPECT_EQ(out.es, in.es);
    }
    // The private range reaches the private functions.
    EXPECT_EQ(pc.mouse(PRIV_IDENTIFY).ax, ANS_IDENTIFY);
    EXPECT_EQ(pc.mouse(0x5A55).ax, 4);
}

TEST(Install, In480LineModeTheVerticalExtentIs480WhileTheBoundsStayAt199)
{
    sim::Config mode6e;
    mode6e.videoMode = 0x6E;
    Pc pc(mode6e);
    sim::ControllerLink& com1 = pc.serial(0);
    ASSERT_TRUE(pc.run("KORIN").resident);
    EXPECT_EQ(pc.mouse(3).cx, 320);
    EXPECT_EQ(pc.mouse(3).dx, 100);
    pc.play(com1, "raw 1024 200\nlift\n", 50 * sim::MS); // sy = 433: below maxY, the cursor stays
    EXPECT_EQ(pc.mouse(3).dx, 100);
    // This touch comes to 57.92, inside the bounds, so the cursor follows it to 57.
    pc.play(com1, "raw 1024 1800\nlift\n", 50 * sim::MS); // sy = 480 - 422.08
    EXPECT_EQ(pc.mouse(3).dx, 57);
}

TEST(Install, TheSettingsFileIsTheOneInTheProgramsDirectory)
{
    Pc pc({}, "C:\\TOUCH\\");
    // The directory has to exist on the host before the settings file can be put into it.
    std::filesystem::create_directories(pc.m.hostPath("C:\\TOUCH"));
    pc.m.writeFile("C:\\TOUCH\\korin.ini", "[MouseMode]\nMode = Select\n[Mapping]\nCOM1 = 10, 20, 990, 980, 2\n");
    pc.serial(0);
    ASSERT_TRUE(pc.run("KORIN").resident);
    FarPtr block{}, panel{};
    ASSERT_TRUE(korinModeBlock(block));
    EXPECT_EQ(pc.read16(block), MODE_SELECT);
    ASSERT_TRUE(korinPanelList(panel));
    // The five mapping numbers are consecutive words from offset 16, so the first is at 16 and the
    // fifth at 16 + 4 * 2 = 24. The first is read as signed because mapping values may be
    // negative.
    EXPECT_EQ(int16_t(pc.read16(farAdd(panel, 16))), 10);
    EXPECT_EQ(pc.read16(farAdd(panel, 24)), 2);
    EXPECT_EQ(pc.m.readFile("C:\\korin.ini"), "");
    // The file was supplied with bare line feeds; finding the line with a carriage return shows
    // that installation wrote the file again and kept its values.
    EXPECT_NE(pc.m.readFile("C:\\TOUCH\\korin.ini").find("COM1 = 10, 20, 990, 980, 2\r\n"), std::string::npos);
}

TEST(Install, WhenDosRefusesResidencyTheVectorAndThePortsAreGivenBack)
{
    sim::Config refusing;
    refusing.refuseResident = true;
    Pc pc(refusing);
    pc.serial(0);
    FarCode before = pc.m.getVectorOf(MOUSE_VECTOR);
    FarCode com1Vector = pc.m.getVectorOf(0x0C);
    FarCode tick = pc.m.getVectorOf(USER_TIMER_TICK_VECTOR);
    sim::RunResult r = pc.run("KORIN");
    EXPECT_EQ(startup::lines(r.output), BANNER +
                                            "Test COM1...OK\nTest COM2...no panel found\nTest  PS2...no panel found\n"
                                            "Driver installed\nOops!! can NOT reside in memory?!\n");
    EXPECT_FALSE(r.resident);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(pc.m.getVectorOf(MOUSE_VECTOR), before);
    EXPECT_EQ(pc.m.getVectorOf(0x0C), com1Vector);
    EXPECT_EQ(pc.m.getVectorOf(USER_TIMER_TICK_VECTOR), tick);
    EXPECT_EQ(pc.m.uart(0).state().ier, 0);
    pc.m.wait(200 * sim::MS); // ticks keep coming, none into the program that is gone
}

// KORIN's timer tick runs the handler it found first, at every tick, and
// ends a touch whose lift-off report never came.
TEST(Install, TheTimerTickKeepsTheChainAndEndsATouchWhoseLiftOffWasLost)
{
    Pc pc;
    sim::ControllerLink& com1 = pc.serial(0);
    int earlierHandlerTicks = 0;
    FarCode earlier = pc.m.systemRoutine("earlier tick handler", [&](Regs&) { ++earlierHandlerTicks; });
    pc.m.setVectorOf(USER_TIMER_TICK_VECTOR, earlier);
    ASSERT_TRUE(pc.run("KORIN").resident);
    EXPECT_NE(pc.m.getVectorOf(USER_TIMER_TICK_VECTOR), earlier);

    earlierHandlerTicks = 0;
    uint16_t start = pc.read16(biosDataArea(0x6C));
    pc.m.wait(1 * sim::SECOND);
    EXPECT_EQ(earlierHandlerTicks, uint16_t(pc.read16(biosDataArea(0x6C)) - start));
    EXPECT_GE(earlierHandlerTicks, 18);

    pc.play(com1, "raw 256 1024\n", 20 * sim::MS); // one report, then nothing
    EXPECT_EQ(pc.mouse(3).bx, 1);
    pc.m.wait(250 * sim::MS);
    Regs position = pc.mouse(3);
    EXPECT_EQ(position.bx, 0);
    EXPECT_EQ(position.cx, 80);
    Regs released = pc.mouse(6, 0);
    EXPECT_EQ(released.bx, 1);
    EXPECT_EQ(released.cx, 80);
    EXPECT_EQ(released.dx, 99);
}

// Many resident programs hook the timer on a stack of their own and enable
// interrupts there. When such a hook interrupts KORIN's touch processing,
// the timer tick it chains to reaches KORIN from that other stack, while
// the port interrupt's frames are still in use on KORIN's stack.
TEST(Install, AnotherProgramsTimerHookOnItsOwnStackCanInterruptTheTouchProcessing)
{
    sim::Config config;
    config.ioCost = 100 * sim::US; // the processing spans many timer ticks
    Pc pc(config);
    pc.m.addProgram("TIMERHK", stackHookMain);
    sim::ControllerLink& com1 = pc.serial(0);
    ASSERT_TRUE(pc.run("KORIN").resident);
    ASSERT_TRUE(pc.run("TIMERHK 8").resident);

    pc.play(com1, "screen 1000 1000\ntouch 100 100\ndrag 900 900 3s\n", 3500 * sim::MS);
    Regs at = pc.mouse(3);
    EXPECT_EQ(at.bx, 1);
    EXPECT_EQ(at.cx, 576); // 900 of 1000 across 640 columns, to the 8-pixel cell
    pc.play(com1, "lift\n", 300 * sim::MS);
    EXPECT_EQ(pc.mouse(3).bx, 0);
}

// installDriver with probe results whose ports no longer open: the PS/2
// port of a machine without a pointing device.
TEST(Install, APortThatCannotBeReopenedIsNamedAndWithoutAnyNothingIsInstalled)
{
    sim::Config noAux;
    noAux.auxDevicePresent = false;
    noAux.refuseResident = true;
    Pc pc(noAux);
    pc.serial(0);
    comRegister(nullptr);
    ps2Register();
    FarCode before = pc.m.getVectorOf(MOUSE_VECTOR);

    foundRate[PORT_ID_COM1] = -1;
    foundRate[PORT_ID_COM2] = -1;
    foundRate[PORT_ID_PS2] = 0;
    size_t at = pc.m.console().size();
    installDriver("C:\\KORIN.EXE");
    EXPECT_EQ(startup::lines(pc.m.console().substr(at)), "Oops...can't open PS2\nOops!! can NOT reopen any port!?\n");
    EXPECT_EQ(pc.m.getVectorOf(MOUSE_VECTOR), before);
    EXPECT_EQ(pc.m.readFile("C:\\korin.ini"), "");
    EXPECT_EQ(portOpenCount(), 0);

    // With COM1 still there, it carries on without PS2.
    foundRate[PORT_ID_COM1] = 1;
    at = pc.m.console().size();
    installDriver("C:\\KORIN.EXE");
    EXPECT_EQ(startup::lines(pc.m.console().substr(at)),
              "Oops...can't open PS2\nDriver installed\nOops!! can NOT reside in memory?!\n");
    EXPECT_NE(pc.m.readFile("C:\\korin.ini").find("COM1 = 0, 0, 1000, 1000, 0"), std::string::npos);
    EXPECT_EQ(pc.m.readFile("C:\\korin.ini").find("PS2"), std::string::npos);
    EXPECT_EQ(pc.m.getVectorOf(MOUSE_VECTOR), before);
    EXPECT_EQ(portOpenCount(), 0);
    EXPECT_FALSE(panelList);
}

// A report touched at raw 256, 1024: the cursor goes to 80, 99.
const uint8_t REPORT_80_99[] = {0x90, 0x10, 0x00, 0x40, 0x00};

TEST(Install, WithAPs2PanelTouchesMoveTheCursorAndPressButtonsAndASecondKorinShowsIt)
{
    Pc pc;
    sim::ControllerLink& aux = pc.ps2();
    ASSERT_TRUE(pc.run("KORIN").resident);
    EXPECT_EQ(residentPortIds(pc), std::vector<uint16_t>{PORT_ID_PS2});

    pc.play(aux, "raw 256 1024\nwait 100ms\nlift\n", 20 * sim::MS);
    Regs down = pc.mouse(3);
    EXPECT_EQ(down.bx, 1);
    EXPECT_EQ(down.cx, 80);
    EXPECT_EQ(down.dx, 99);
    pc.m.wait(200 * sim::MS);
    EXPECT_EQ(pc.mouse(3).bx, 0);
    EXPECT_EQ(pc.mouse(6, 0).bx, 1);

    // KORIN -i talks to the resident driver's PS/2 panel; touches still work.
    std::string info = pc.out("KORIN -i");
    EXPECT_NE(info.find(" PS2:\tMapping: (0,0)-(1000,1000) 0\n"), std::string::npos) << info;
    pc.play(aux, "raw 1024 1024\nlift\n", 50 * sim::MS);
    EXPECT_EQ(pc.mouse(3).cx, 320);
    // Function 5 counts presses since it was last read. This is its first read, so both touches
    // are in the count, and the info run in between has not cleared it.
    EXPECT_EQ(pc.mouse(5, 0).bx, 2);
}

// A tap (a touched report and its lift-off, 10 bytes at 9600 baud) that
// arrives while a program holds interrupts off for 15 ms.
void tapWhileInterruptsAreOff(Pc& pc, sim::ControllerLink& panel)
{
    pc.m.setInterruptFlag(false);
    pc.play(panel, "raw 256 1024\nlift\n", 15 * sim::MS);
    pc.m.setInterruptFlag(true);
    pc.m.wait(5 * sim::MS);
}

TEST(Install, OnA16550AATapWhileInterruptsAreOffStillPressesAndReleasesOnAn8250ItIsLost)
{
    struct Case {
        sim::UartChip chip;
        uint16_t taps; // presses and releases the client counts
    };
    const Case cases[] = {{sim::UartChip::I16550A, 1}, {sim::UartChip::I8250, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chip == sim::UartChip::I16550A ? "16550A" : "8250");
        sim::Config config;
        config.uartChip[0] = c.chip;
        Pc pc(config);
        sim::ControllerLink& com1 = pc.serial(0);
        ASSERT_TRUE(pc.run("KORIN").resident);
        EXPECT_EQ(pc.m.uart(0).fifoMode(), c.chip == sim::UartChip::I16550A);

        tapWhileInterruptsAreOff(pc, com1);
        EXPECT_EQ(pc.mouse(5, 0).bx, c.taps);
        Regs released = pc.mouse(6, 0);
        EXPECT_EQ(released.bx, c.taps);
        if (c.taps) {
            EXPECT_EQ(released.cx, 80);
            EXPECT_EQ(released.dx, 99);
        }
        // With interrupts on, touches work on either chip.
        pc.play(com1, "raw 1024 1024\nwait 100ms\nlift\n", 20 * sim::MS);
        Regs down = pc.mouse(3);
        EXPECT_EQ(down.bx, 1);
        EXPECT_EQ(down.cx, 320);
    }
}

// A second KORIN's -i opens and closes the resident driver's port: the FIFO
// it finds on stays on.
TEST(Install, KorinDashIHandsTheResidentDriversPortBackWithItsFifoOn)
{
    sim::Config config;
    config.uartChip[0] = sim::UartChip::I16550A;
    Pc pc(config);
    sim::ControllerLink& com1 = pc.serial(0);
    ASSERT_TRUE(pc.run("KORIN").resident);
    std::string info = pc.out("KORIN -i");
    EXPECT_NE(info.find("COM1:\tMapping: (0,0)-(1000,1000) 0\n\tModel:"), std::string::npos) << info;
    EXPECT_TRUE(pc.m.uart(0).fifoMode());
    EXPECT_EQ(pc.m.uart(0).state().fcr & UART_FCR_TRIGGER_MASK, UART_FCR_TRIGGER_1);
    tapWhileInterruptsAreOff(pc, com1);
    EXPECT_EQ(pc.mouse(5, 0).bx, 1);
    EXPECT_EQ(pc.mouse(6, 0).bx, 1);
}

// A client's event handler that calls INT 33h itself, as programs do.
struct NestingClient {
    explicit NestingClient(Pc& pc) : pc(pc)
    {
        FarCode handler = pc.m.systemRoutine("client event handler", [this](Regs&) {
            ++calls;
            Regs position{};
            position.ax = 3;
            this->pc.m.callInterrupt(MOUSE_VECTOR, position);
        });
        Regs set{};
        set.ax = 0x0C;
        set.cx = 0x1F;
        set.dx = handler.offset;
        set.es = handler.segment;
        int86(MOUSE_VECTOR, set);
    }
    Pc& pc;
    int calls = 0;
};

TEST(Install, AWriteToThePs2PanelInsideAMouseCallLeavesAWaitingReportByteForAfterTheCall)
{
    Pc pc;
    pc.ps2();
    ASSERT_TRUE(pc.run("KORIN").resident);
    FarPtr panel{};
    ASSERT_TRUE(korinPanelList(panel));
    uint16_t handle = pc.read16(farAdd(panel, 2));
    NestingClient client(pc);

    // Four bytes of a report processed, the fifth held in the 8042.
    for (int i = 0; i < 4; ++i)
        pc.m.kbc().auxSend(REPORT_80_99[i]);
    pc.m.wait(10 * sim::MS);
    pc.m.setInterruptFlag(false);
    pc.m.kbc().auxSend(REPORT_80_99[4]);
    pc.m.wait(5 * sim::MS);

    const FarPtr frame = farPtr(0x1000, 0x10); // plain conventional memory
    pc.m.write8(frame, 0x01);
    pc.m.write8(farAdd(frame, 1), 'c');
    pc.m.write8(farAdd(frame, 2), 0x0D);
    Regs send{};
    send.ax = PRIV_SEND_FRAME;
    send.bx = frame.offset;
    send.cx = uint16_t(handle << 8 | 3);
    send.dx = frame.segment;
    send.si = 0x4444;
    send.di = 0x5555;
    Regs out = send;
    int86(MOUSE_VECTOR, out);
    EXPECT_EQ(client.calls, 0) << "the report was processed inside the mouse call";
    EXPECT_FALSE(pc.m.interruptFlag());
    EXPECT_EQ(out.ax, ANS_DONE);
    EXPECT_EQ(out.bx, send.bx);
    EXPECT_EQ(out.cx, send.cx);
    EXPECT_EQ(out.dx, send.dx);
    EXPECT_EQ(out.si, send.si);
    EXPECT_EQ(out.di, send.di);

    // Once interrupts are back the report is processed and the frame goes out.
    pc.m.setInterruptFlag(true);
    pc.m.wait(20 * sim::MS);
    EXPECT_GE(client.calls, 1);
    Regs pos = pc.mouse(3);
    EXPECT_EQ(pos.bx, 1);
    EXPECT_EQ(pos.cx, 80);
    EXPECT_EQ(pos.dx, 99);
}

TEST(Install, BelowA386NothingRunsButTheMessage)
{
    for (sim::Processor cpu : {sim::Processor::I8086, sim::Processor::I286}) {
        sim::Config config;
        config.processor = cpu;
        Pc pc(config);
        pc.serial(0);
        FarCode before = pc.m.getVectorOf(MOUSE_VECTOR);
        sim::RunResult r = pc.run("KORIN");
        EXPECT_EQ(r.output, "This program requires an 80386 or later processor\r\n");
        EXPECT_EQ(r.exitCode, 5);
        EXPECT_FALSE(r.resident);
        EXPECT_EQ(pc.m.getVectorOf(MOUSE_VECTOR), before);
        EXPECT_EQ(pc.m.readFile("C:\\korin.ini"), "");
    }
}

} // namespace
