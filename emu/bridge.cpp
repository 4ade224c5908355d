// touchemu: the controller model served over TCP.
#include "emu/bridge.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace emu {

const char* const BRIDGE_USAGE =
    "usage: touchemu [options]\n"
    "  --port N              TCP port on 127.0.0.1 (0: a free one; default 0)\n"
    "  --port-file FILE      write the port number there once listening\n"
    "  --baud N              controller rate (default 9600)\n"
    "  --version S --model S --firmware S   reply texts\n"
    "  --script FILE         touch script, played from the first byte from the PC\n"
    "  --script-start connect   ... or from the connection\n"
    "  --frames FILE         append one line per received frame: letter, space, payload;\n"
    "                        a malformed frame adds \" !\" and what is wrong\n"
    "  --nvram FILE          the controller's EEPROM: the calibration and corrections\n"
    "                        it keeps, read at the start and written at each change\n"
    "  --quit-after SECONDS  exit after this long in any case\n"
    "  --transparent | --handshake   DOSBox nullmodem with transparent:1 (raw bytes)\n"
    "                        or without (FFh escapes); default: told by the first byte\n"
    "  --orientation N --offset X,Y --scale X,Y --bow B --pincushion P   panel model\n"
    "  --silent --wrong-baud N --noise-every N --drop-every N   faults\n"
    "  --no-answer LETTERS   take these commands without answering (H: old firmware)\n"
    "  --pointer             with $DISPLAY: the left button held over the DOSBox\n"
    "                        window touches the panel where the pointer is\n"
    "  --pointer-window ID   that window instead of the first titled \"DOSBox\"\n";

namespace {

bool toInt(const std::string& s, long lo, long hi, long& out)
{
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0' || errno != 0 || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

bool toDouble(const std::string& s, double& out)
{
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(s.c_str(), &end);
    if (s.empty() || *end != '\0' || errno != 0 || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

bool toPair(const std::string& s, double& a, double& b)
{
    const size_t comma = s.find(',');
    return comma != std::string::npos && toDouble(s.substr(0, comma), a) &&
           toDouble(s.substr(comma + 1), b);
}

uint64_t nowNs(std::chrono::steady_clock::time_point start)
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                             start)
            .count());
}

std::string frameLine(const Controller::Frame& f)
{
    std::string line(1, f.letter);
    line += ' ';
    for (unsigned char c : f.payload) {
        if (c >= 0x20 && c < 0x7F) {
            line += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            line += hex;
        }
    }
    if (!f.problem.empty())
        line += " !" + f.problem;
    return line + "\n";
}

// Written under another name first and renamed, so that a reader never
// sees half of it.
bool writeWhole(const std::string& path, const std::string& text)
{
    const std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f)
        return false;
    const bool written = std::fputs(text.c_str(), f) >= 0;
    return std::fclose(f) == 0 && written && std::rename(tmp.c_str(), path.c_str()) == 0;
}

bool readWhole(const std::string& path, std::string& text)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::stringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

bool sendAll(int fd, const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool parseBridgeOptions(int argc, char** argv, BridgeOptions& o, std::string& error, bool& help)
{
    help = false;
    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        auto value = [&](std::string& v) {
            if (i + 1 >= argc) {
                error = opt + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        auto bad = [&](const std::string& v) {
            error = "bad value '" + v + "' for " + opt;
            return false;
        };
        std::string v;
        long n;
        if (opt == "--help" || opt == "-h") {
            help = true;
            return true;
        } else if (opt == "--handshake") {
            o.line = BridgeOptions::Line::Handshake;
        } else if (opt == "--transparent") {
            o.line = BridgeOptions::Line::Transparent;
        } else if (opt == "--silent") {
            o.silent = true;
        } else if (opt == "--pointer") {
            o.pointer = true;
        } else if (!value(v)) {
            return false;
        } else if (opt == "--port") {
            if (!toInt(v, 0, 65535, n))
                return bad(v);
            o.port = static_cast<int>(n);
        } else if (opt == "--port-file") {
            o.portFile = v;
        } else if (opt == "--baud") {
            if (!toInt(v, 1, 1000000, n))
                return bad(v);
            o.controller.baud = static_cast<uint32_t>(n);
        } else if (opt == "--version") {
            o.controller.version = v;
        } else if (opt == "--model") {
            o.controller.model = v;
        } else if (opt == "--firmware") {
            o.controller.firmware = v;
        } else if (opt == "--script") {
            o.scriptFile = v;
        } else if (opt == "--script-start") {
            if (v != "connect" && v != "first-byte")
                return bad(v);
            o.scriptAtConnect = v == "connect";
        } else if (opt == "--frames") {
            o.framesFile = v;
        } else if (opt == "--quit-after") {
            if (!toDouble(v, o.quitAfterSeconds) || o.quitAfterSeconds <= 0)
                return bad(v);
        } else if (opt == "--orientation") {
            if (!toInt(v, 0, 3, n))
                return bad(v);
            o.controller.panel.orientation = static_cast<int>(n);
        } else if (opt == "--offset") {
            if (!toPair(v, o.controller.panel.offsetX, o.controller.panel.offsetY))
                return bad(v);
        } else if (opt == "--scale") {
            if (!toPair(v, o.controller.panel.scaleX, o.controller.panel.scaleY))
                return bad(v);
        } else if (opt == "--bow") {
            if (!toDouble(v, o.controller.panel.bow))
                return bad(v);
        } else if (opt == "--pincushion") {
            if (!toDouble(v, o.controller.panel.pincushion))
                return bad(v);
        } else if (opt == "--nvram") {
            o.nvramFile = v;
        } else if (opt == "--pointer-window") {
            char* end = nullptr;
            errno = 0;
            const unsigned long id = std::strtoul(v.c_str(), &end, 0);
            if (v.empty() || v[0] == '-' || *end != '\0' || errno != 0 || id == 0)
                return bad(v);
            o.pointer = true;
            o.pointerWindow = id;
        } else if (opt == "--no-answer") {
            o.unanswered = v;
        } else if (opt == "--wrong-baud") {
            if (!toInt(v, 1, 1000000, n))
                return bad(v);
            o.wrongBaud = static_cast<uint32_t>(n);
        } else if (opt == "--noise-every") {
            if (!toInt(v, 1, 1000000, n))
                return bad(v);
            o.noiseEvery = static_cast<uint32_t>(n);
        } else if (opt == "--drop-every") {
            if (!toInt(v, 1, 1000000, n))
                return bad(v);
            o.dropEvery = static_cast<uint32_t>(n);
        } else {
            error = "unknown option " + opt;
            return false;
        }
    }
    return true;
}

int runBridge(const BridgeOptions& o, PointerSource* pointer)
{
    Script script;
    bool haveScript = false;
    if (!o.scriptFile.empty()) {
        std::string text;
        if (!readWhole(o.scriptFile, text)) {
            std::fprintf(stderr, "touchemu: cannot read %s\n", o.scriptFile.c_str());
            return 2;
        }
        std::string error;
        if (!Script::parse(text, script, error)) {
            std::fprintf(stderr, "touchemu: %s: %s\n", o.scriptFile.c_str(), error.c_str());
            return 2;
        }
        haveScript = true;
    }
    Controller::Config config = o.controller;
    if (!o.nvramFile.empty()) {
        std::string text, error;
        if (readWhole(o.nvramFile, text) && !parseMemory(text, config.memory, error)) {
            std::fprintf(stderr, "touchemu: %s: %s\n", o.nvramFile.c_str(), error.c_str());
            return 2;
        }
    }
    FILE* frames = nullptr;
    if (!o.framesFile.empty() && !(frames = std::fopen(o.framesFile.c_str(), "a"))) {
        std::fprintf(stderr, "touchemu: cannot write %s\n", o.framesFile.c_str());
        return 2;
    }

    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(o.port));
    socklen_t len = sizeof addr;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        std::fprintf(stderr, "touchemu: cannot listen on 127.0.0.1:%d: %s\n", o.port,
                     std::strerror(errno));
        return 2;
    }
    const int port = ntohs(addr.sin_port);
    if (!o.portFile.empty() && !writeWhole(o.portFile, std::to_string(port) + "\n")) {
        std::fprintf(stderr, "touchemu: cannot write %s\n", o.portFile.c_str());
        return 2;
    }

    Controller controller(config);
    uint64_t savedChanges = controller.firmware().changes();
    controller.faults().silent = o.silent;
    controller.faults().unanswered = o.unanswered;
    controller.faults().wrongBaud = o.wrongBaud;
    controller.faults().noiseEvery = o.noiseEvery;
    controller.faults().dropEvery = o.dropEvery;

    const auto start = std::chrono::steady_clock::now();
    const uint64_t deadline =
        o.quitAfterSeconds > 0 ? static_cast<uint64_t>(o.quitAfterSeconds * 1e9) : UINT64_MAX;
    int client = -1;
    bool played = false;
    bool handshake = false; // this connection escapes FFh
    bool firstByte = true;
    bool escape = false;    // an FFh was read, its partner is next
    size_t framesWritten = 0;
    std::string lastProblem; // of the last frame written
    uint64_t nextLook = 0; // at the pointer

    auto saveMemory = [&] {
        if (o.nvramFile.empty() || controller.firmware().changes() == savedChanges)
            return;
        savedChanges = controller.firmware().changes();
        if (!writeWhole(o.nvramFile, memoryText(controller.firmware().memory())))
            std::fprintf(stderr, "touchemu: cannot write %s: %s\n", o.nvramFile.c_str(), std::strerror(errno));
    };
    auto closeClient = [&] {
        ::close(client);
        client = -1;
        escape = false;
    };
    // Raises CTS and DSR on the DOSBox side, as a live device would.
    auto startHandshake = [&] {
        handshake = true;
        if (!sendAll(client, {0xFF, 0x03}))
            closeClient();
    };
    auto startScript = [&](uint64_t now) {
        if (haveScript && !played) {
            controller.play(script, now);
            played = true;
        }
    };

    for (;;) {
        uint64_t now = nowNs(start);
        if (now >= deadline)
            break;
        if (pointer && now >= nextLook) {
            followPointer(controller, pointer->look(), now);
            nextLook = now + controller.reportIntervalNs();
        }
        controller.advance(now);

        std::vector<uint8_t> out;
        while (controller.hasOutput()) {
            const uint8_t b = controller.takeOutput();
            if (handshake && b == 0xFF)
                out.push_back(0xFF);
            out.push_back(b);
        }
        if (client >= 0 && !out.empty() && !sendAll(client, out))
            closeClient();

        // Bytes after a frame are found once the frame is written: they
        // get a line of their own.
        if (frames && framesWritten > 0 && controller.frames()[framesWritten - 1].problem != lastProblem) {
            lastProblem = controller.frames()[framesWritten - 1].problem;
            std::fprintf(frames, "! %s\n", lastProblem.c_str());
            std::fflush(frames);
        }
        saveMemory();
        for (; framesWritten < controller.frames().size(); ++framesWritten) {
            if (frames) {
                lastProblem = controller.frames()[framesWritten].problem;
                std::fputs(frameLine(controller.frames()[framesWritten]).c_str(), frames);
                std::fflush(frames);
            }
        }

        uint64_t wake = std::min(controller.nextEventNs(), deadline);
        if (pointer)
            wake = std::min(wake, nextLook);
        const uint64_t waitNs = wake > now ? wake - now : 0;
        const int timeoutMs = static_cast<int>(std::min<uint64_t>((waitNs + 999999) / 1000000, 1000));

        pollfd pfd{client >= 0 ? client : listener, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, timeoutMs);
        if (ready < 0 && errno != EINTR) {
            std::fprintf(stderr, "touchemu: poll: %s\n", std::strerror(errno));
            return 2;
        }
        if (ready <= 0)
            continue;
        now = nowNs(start);
        if (client < 0) {
            client = ::accept(listener, nullptr, nullptr);
            if (client < 0)
                continue;
            ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            handshake = false;
            firstByte = true;
            if (o.line == BridgeOptions::Line::Handshake)
                startHandshake();
            if (client >= 0 && o.scriptAtConnect)
                startScript(now);
            continue;
        }
        uint8_t buf[512];
        const ssize_t n = ::recv(client, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            closeClient();
            continue;
        }
        if (firstByte && o.line == BridgeOptions::Line::Auto && buf[0] == 0xFF)
            startHandshake();
        firstByte = false;
        if (client < 0)
            continue;
        for (ssize_t i = 0; i < n; ++i) {
            const uint8_t b = buf[i];
            if (handshake) {
                if (!escape && b == 0xFF) {
                    escape = true;
                    continue;
                }
                const bool data = !escape || b == 0xFF;
                escape = false;
                if (!data)
                    continue; // the PC's modem control lines
            }
            startScript(now);
            controller.receive(b, controller.config().baud, now);
        }
    }
    saveMemory();
    if (client >= 0)
        ::close(client);
    ::close(listener);
    if (frames)
        std::fclose(frames);
    return 0;
}

} // namespace emu
