// Fuzz target for the byte path: random streams through the serial service
// routine (the UART's registers answer from the input), the PS/2 service
// routine, the queues, portRead/portWrite, the report assembler and
// queryText. Checks memory safety (ASan, UBSan) and that bytes come out in
// the order they went in, reports decode in range, and closing the ports
// gives the whole arena back.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "fake_pc.h"
#include "link/link.h"
#include "pc/hw/kbc8042.h"
#include "port/arena.h"
#include "port/com_slots.h"
#include "port/entries.h"
#include "port/port.h"
#include "port/ps2.h"
#include "port/serial.h"

using fakepc::input;

namespace {

#define REQUIRE(c) ((c) ? (void)0 : abort())

ReportAssembler assembler;
std::vector<uint8_t> readBack; // everything the main line and the callback read from COM1

void checkReport(const uint8_t* r)
{
    REQUIRE(r[0] & REPORT_SYNC);
    for (int i = 1; i < REPORT_SIZE; ++i)
        REQUIRE(!(r[i] & REPORT_SYNC));
    REQUIRE(reportX(r) < 2048 && reportY(r) < 2048);
}

void take(const uint8_t* bytes, int16_t n)
{
    REQUIRE(n >= 0);
    for (int16_t i = 0; i < n; ++i) {
        readBack.push_back(bytes[i]);
        if (assembler.add(bytes[i]))
            checkReport(assembler.packet);
        REQUIRE(assembler.count < REPORT_SIZE);
    }
}

// Asks for a random number of bytes before its next call (0: every interrupt).
uint16_t onData(uint16_t handle)
{
    uint8_t buffer[64];
    take(buffer, portRead(PortHandle(handle), buffer, uint16_t(input.byte() % sizeof buffer)));
    return uint16_t(input.byte() % 8);
}

void uartInterrupt()
{
    fakepc::deviceAnswers = true;
    comInterrupt(com::slots[0]);
    fakepc::deviceAnswers = false;
}

void auxInterrupt()
{
    fakepc::deviceAnswers = true;
    ps2Service(KBC_STAT_AUXDATA);
    fakepc::deviceAnswers = false;
}

bool isSubsequence(const std::vector<uint8_t>& part, const std::vector<uint8_t>& whole)
{
    size_t at = 0;
    for (uint8_t b : whole)
        if (at < part.size() && part[at] == b)
            ++at;
    return at == part.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool registered = (comRegister(nullptr), ps2Register(), true);
    (void)registered;
    fakepc::reset();
    input = fakepc::Input{data, size, 0};
    assembler = ReportAssembler{};
    readBack.clear();

    PortHandle com = portOpen("COM1", 0);
    REQUIRE(com == 0);
    PortHandle ps2 = portOpen("PS2", 0);
    REQUIRE(ps2 == 1);
    bool callback = input.byte() & 1;
    if (callback)
        portIoctl(com, PORT_SET_CALLBACK, nearCodeOf(onData), uint16_t(com));
    portIoctl(ps2, PORT_SET_CALLBACK, nearCodeOf(onData), uint16_t(com));

    ByteQueue* q = queueNew();
    REQUIRE(q);
    std::deque<uint8_t> model;
    std::vector<uint8_t> accepted; // bytes portWrite took for COM1, in order

    while (!input.empty()) {
        switch (input.byte() % 7) {
        case 0:
            uartInterrupt();
            break;
        case 1: {
            uint8_t bytes[255];
            uint16_t n = input.byte();
            for (uint16_t i = 0; i < n; ++i)
                bytes[i] = input.byte();
            int16_t took = portWrite(com, bytes, n);
            REQUIRE(took >= 0 && took <= n);
            accepted.insert(accepted.end(), bytes, bytes + took);
            break;
        }
        case 2: {
            uint8_t buffer[200];
            take(buffer, portRead(com, buffer, uint16_t(input.byte() % sizeof buffer)));
            break;
        }
        case 3: { // the queue against a model
            uint16_t n = input.byte();
            for (uint16_t i = 0; i < n && !input.empty(); ++i) {
                uint8_t b = input.byte();
                if (b & 1) {
                    int16_t r = queuePut(q, b);
                    REQUIRE((r == 0) == (model.size() < QUEUE_SIZE));
                    if (r == 0)
                        model.push_back(b);
                } else {
                    int16_t r = queueGet(q);
                    REQUIRE(r == (model.empty() ? -1 : model.front()));
                    if (!model.empty())
                        model.pop_front();
                }
                REQUIRE(queueEmpty(q) == model.empty());
                REQUIRE(q->first >= -1 && q->first < QUEUE_SIZE && q->last >= -1 && q->last < QUEUE_SIZE);
            }
            break;
        }
        case 4:
            auxInterrupt();
            break;
        case 5: {
            uint8_t bytes[8];
            uint16_t n = input.byte() % sizeof bytes;
            for (uint16_t i = 0; i < n; ++i)
                bytes[i] = input.byte();
            REQUIRE(portWrite(ps2, bytes, n) <= n);
            break;
        }
        case 6: { // a query while the UART keeps interrupting
            char text[LINK_TEXT_SIZE + 8];
            memset(text, 0x55, sizeof text);
            ByteQueue* tx = portRecordOf(com)->txQueue.get();
            uint16_t room = uint16_t(QUEUE_SIZE - queueCount(tx));
            char letter = char(input.byte());
            const uint8_t frame[3] = {SOH, uint8_t(letter), CR};
            accepted.insert(accepted.end(), frame, frame + (room < 3 ? room : 3));
            fakepc::onWait = uartInterrupt;
            queryText(com, letter, text);
            fakepc::onWait = nullptr;
            REQUIRE(memchr(text, 0, LINK_TEXT_SIZE) != nullptr);
            for (size_t i = LINK_TEXT_SIZE; i < sizeof text; ++i)
                REQUIRE(text[i] == 0x55);
            break;
        }
        }
        // Transmission keeps the order of what was accepted; reception
        // loses bytes only where a queue was full.
        const std::vector<uint8_t>& sent = fakepc::uartTransmitted;
        REQUIRE(sent.size() <= accepted.size() && std::equal(sent.begin(), sent.end(), accepted.begin()));
        REQUIRE(isSubsequence(readBack, fakepc::uartReceived));
    }

    queueDelete(q);
    REQUIRE(portClose(ps2) == 0);
    REQUIRE(portClose(com) == 0);
    const uint8_t fresh[4] = {ARENA_SIZE & 0xFF, ARENA_SIZE >> 8, 0, ARENA_TAG_TAIL};
    REQUIRE(memcmp(arenaStart(), fresh, 4) == 0);
    REQUIRE(arenaCheck() == 1);
    return 0;
}
