// KORIN's main: options, banner, installation check, the probe of the
// panel ports, and the information a second start shows about a resident
// copy. Hands over to installDriver when panels were found.
#include "driver/main.h"

#include "api/korin_client.h"
#include "api/port_names.h"
#include "driver/install.h"
#include "link/link.h"
#include "pc/bios.h"
#include "pc/dos.h"
#include "pc/memory.h"
#include "pc/program.h"
#include "port/port.h"
#include "port/ps2.h"
#include "port/serial.h"
#include "rt/dos_guard.h"
#include "rt/format.h"
#include "rt/time.h"
#include "settings/settings_format.h"

uint16_t optHelp, optInfo, optTest, optLow;
uint16_t driverResident;
const uint16_t divisorTable[RATE_COUNT] = {12, 6, 24, 48};
int16_t foundRate[PORT_ID_COUNT];

namespace {

bool isDetectReply(const uint8_t* bytes, uint16_t count)
{
    return count >= 3 && bytes[0] == SOH && bytes[1] == 'P' && bytes[2] == CR;
}

enum : uint16_t {
    PROBE_POLL_MS = 10,
    // A device that has taken none of the command's bytes by then never got
    // it (a PS/2 port without a device acknowledges nothing).
    PROBE_SEND_WAIT_MS = 100,
};
// PROBE_WAIT_MS in BIOS ticks: where the BIOS has no wait service a poll
// lasts a whole tick.
const uint32_t PROBE_WAIT_TICKS = ticksForMs(PROBE_WAIT_MS);

enum ProbeOutcome { PROBE_ANSWERED, PROBE_SILENT, PROBE_NOT_SENT, PROBE_BROKEN };

// One attempt at the rate set: 'J', then what arrives, until the reply's
// first three bytes are in or PROBE_WAIT_MS has passed. Judged, as a whole
// wait would be, on the first three of up to PROBE_READ_MAX bytes.
ProbeOutcome probeAttempt(PortHandle h)
{
    int16_t sent = sendCommand(h, 'J');
    uint8_t reply[PROBE_READ_MAX];
    uint16_t count = 0;
    uint32_t start = biosTicks();
    for (uint16_t waited = 0;; waited = uint16_t(waited + PROBE_POLL_MS)) {
        int16_t got = portRead(h, reply + count, uint16_t(PROBE_READ_MAX - count));
        if (got > 0)
            count = uint16_t(count + got);
        if (count >= 3)
            break;
        if (waited == PROBE_SEND_WAIT_MS && sent > 0 && portIoctl(h, PORT_OUTPUT_PENDING, 0, 0) == sent)
            return PROBE_NOT_SENT;
        if (waited >= PROBE_WAIT_MS || biosTicksSince(start) > PROBE_WAIT_TICKS)
            break;
        if (breakRequested())
            return PROBE_BROKEN;
        delayMs(PROBE_POLL_MS);
    }
    return isDetectReply(reply, count) ? PROBE_ANSWERED : PROBE_SILENT;
}

} // namespace

void parseOptions(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!arg || arg[0] != '-')
            continue;
        for (const char* c = arg + 1; *c; ++c) {
            switch (*c) {
            case 'h': case 'H': case '?': optHelp = 1; break;
            case 'i': case 'I': optInfo = 1; break;
            case 't': case 'T': optTest = 1; break;
            case 'l': case 'L': optLow = 1; break;
            default: break;
            }
        }
    }
}

void printBanner()
{
    printOut("KORIN Touch Screen Driver  Version 1.01.00.0925\n");
    printOut("Touch panels on COM1, COM2 or PS/2 as an INT 33h mouse\n");
    printOut("\n");
}

void printUsage()
{
    printOut("Syntax:  KORIN [options]\n");
    printOut("Options: -h  this page\n");
    printOut("         -i  show info of existing driver\n");
    printOut("         -t  test panel(s); do NOT keep resident\n");
    printOut("         -l  keep the driver in conventional memory\n");
}

int16_t probePanels()
{
    int16_t found = 0;
    for (uint16_t i = 0; i < PORT_ID_COUNT && !breakRequested(); ++i) {
        printOut("Test %4s...", portNames[i]);
        foundRate[i] = -1;
        PortHandle h = portOpen(portNames[i], 0);
        if (h < 0) {
            printOut("no panel found\n");
            continue;
        }
        // Where no UART answers, no controller can: no attempts to wait out.
        bool present = portIoctl(h, PORT_HARDWARE_PRESENT, 0, 0) != 0; // the PS/2 driver refuses: fine
        for (uint16_t j = 0; present && j < RATE_COUNT; ++j) {
            portIoctl(h, PORT_SET_DIVISOR, divisorTable[j], 0); // the PS/2 driver refuses: fine
            ProbeOutcome outcome = probeAttempt(h);
            if (outcome == PROBE_ANSWERED) {
                foundRate[i] = int16_t(j);
                ++found;
            }
            if (outcome != PROBE_SILENT)
                break;
        }
        portClose(h);
        printOut(breakRequested() ? "interrupted\n" : foundRate[i] >= 0 ? "OK\n" : "no panel found\n");
    }
    return found;
}

void showPortInfo(const char* name)
{
    PortHandle h = portOpen(name, 0);
    if (h < 0) {
        printOut("\tFailed to open port\n");
        return;
    }
    char text[LINK_TEXT_SIZE];
    queryText(h, 'G', text);
    printOut("\tModel: %s\n", text);
    queryText(h, 'Z', text);
    printOut("\tFirmware: %s", text);
    queryText(h, 'H', text);
    printOut(" version %s\n", text);
    portClose(h);
}

// Where the resident copy lives: in the block DOS loaded it into (its PSP
// first), or in an upper block of its own that starts 100h into its segment.
void showResidentMemory(uint16_t segment)
{
    DosBlock block;
    uint16_t start = segment;
    if (!dosReadBlock(start, block) || block.owner != start) {
        start = uint16_t(segment + DOS_PSP_PARAGRAPHS);
        if (!dosReadBlock(start, block) || block.owner != start)
            return;
    }
    printOut("Resident in %s memory at %04Xh, %lu bytes\n", start >= DOS_UPPER_MEMORY_START ? "upper" : "conventional",
             unsigned(start), (unsigned long)block.paragraphs * 16);
}

void showResidentInfo()
{
    FarPtr at;
    if (!korinModeBlock(at)) {
        printOut("Failed to get mouse mode parameters\n");
        return;
    }
    showResidentMemory(at.segment);
    MouseModeBlock block;
    farCopyIn(&block, at, sizeof block);
    printOut("Current Mode: [%s]\n", modeName(block.mode));
    printOut("SelectDelay: %d   ", int(block.selectDelay));
    printOut("ClickDelay: %d   ", int(block.clickDelay));
    printOut("InPlace: (%d, %d)\n\n", int(block.inPlaceX), int(block.inPlaceY));

    if (!korinPanelList(at)) {
        printOut("Failed to get panel info.\n");
        return;
    }
    for (PanelListWalk walk(at); !breakRequested() && walk.next();) {
        const PanelRecord& record = walk.record;
        const char* name = portName(record.portId);
        printOut("%4s:", name);
        printOut("\tMapping: (%d,%d)-(%d,%d) %d\n", int(record.llX), int(record.llY), int(record.urX),
                 int(record.urY), int(record.orientation));
        showPortInfo(name);
    }
}

void printNotInstalled() { printOut("Break: driver NOT installed\n"); }

namespace {

// Everything after the options, with breaks and critical errors in the
// program's own hands (korinMain releases them on the way out).
void startUp(int argc, char** argv)
{
    if (korinIdentify())
        driverResident = 1;
    printBanner();
    if (optHelp) {
        printUsage();
        return;
    }
    if (driverResident) {
        if (optTest || optInfo) {
            if (optTest)
                printOut("Driver already installed; get info from driver directly\n");
            showResidentInfo();
        } else {
            printOut("Driver already installed\n");
        }
        return;
    }
    if (optInfo) {
        printOut("No driver installed; test panel(s) instead\n");
        optTest = 1;
    }
    if (optTest)
        printOut("Testing only; driver will NOT be installed\n");
    int16_t found = probePanels();
    if (breakRequested()) {
        printNotInstalled();
        return;
    }
    if (found == 0 || optTest)
        return;
    installDriver(argc > 0 && argv[0] ? argv[0] : "");
}

} // namespace

int korinMain(int argc, char** argv, char** envp)
{
    comRegister(envp);
    ps2Register();
    parseOptions(argc, argv);
    // A probe takes up to 12 s a port, with the port hooked: DOS must not
    // end KORIN on a Ctrl-Break, nor on a korin.ini it cannot write.
    catchBreaks();
    failCriticalErrors();
    startUp(argc, argv);
    releaseCriticalErrors();
    releaseBreaks();
    return 0;
}

PROGRAM_ENTRY(korinMain)
