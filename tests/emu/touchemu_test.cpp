// touchemu end to end: a loopback client speaks to the bridge as DOSBox does.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Waits up to `seconds` for `done` to hold.
template <typename F>
bool waitFor(F done, double seconds = 5)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class Touchemu : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/touchemu_test.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override
    {
        stop();
        std::system(("rm -rf " + dir_).c_str());
    }

    void stop()
    {
        if (sock_ >= 0)
            close(sock_);
        sock_ = -1;
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
        std::remove((dir_ + "/port").c_str());
    }

    void start(std::vector<std::string> args)
    {
        args.insert(args.begin(), {TOUCHEMU_PATH, "--port", "0", "--port-file", dir_ + "/port",
                                   "--quit-after", "20"});
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back(&a[0]);
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        ASSERT_TRUE(waitFor([&] { return !readFile(dir_ + "/port").empty(); }))
            << "no port file";
        const int port = std::atoi(readFile(dir_ + "/port").c_str());
        ASSERT_GT(port, 0);
        sock_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(sock_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    }

    void write(const std::string& s)
    {
        ASSERT_EQ(send(sock_, s.data(), s.size(), 0), static_cast<ssize_t>(s.size()));
    }

    std::string read(size_t count)
    {
        std::string got;
        while (got.size() < count) {
            pollfd p{sock_, POLLIN, 0};
            if (poll(&p, 1, 5000) <= 0)
                break;
            char buf[64];
            const ssize_t n = recv(sock_, buf, std::min(sizeof buf, count - got.size()), 0);
            if (n <= 0)
                break;
            got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }

    std::string dir_;
    pid_t pid_ = -1;
    int sock_ = -1;
};

} // namespace

TEST_F(Touchemu, AnswersProbeAndLogsFrames)
{
    start({"--frames", dir_ + "/frames", "--version", "2.0.1", "--no-answer", "Z"});
    write("\x01J\r");
    EXPECT_EQ(read(3), "\x01P\r");
    write("\x01Z\r\x01H\r");
    EXPECT_EQ(read(8), "\x01" "E2.0.1\r") << "Z taken without an answer";
    write("\x01" "C\r" + std::string(100, '0'));
    const std::string expected = "J \nZ \nH \nC " + std::string(100, '0') + "\n";
    EXPECT_TRUE(waitFor([&] { return readFile(dir_ + "/frames") == expected; }))
        << readFile(dir_ + "/frames");
    // A CR after the correction data is the frame's fault, logged once seen.
    write("\r");
    EXPECT_TRUE(waitFor([&] { return readFile(dir_ + "/frames") == expected + "! bytes after the data\n"; }))
        << readFile(dir_ + "/frames");
}

TEST_F(Touchemu, PlaysScriptFromConnection)
{
    std::ofstream(dir_ + "/touch.txt") << "raw 2047 0\nlift\n";
    start({"--script", dir_ + "/touch.txt", "--script-start", "connect"});
    EXPECT_EQ(read(10), std::string("\x90\x7F\x78\x00\x00\x80\x7F\x78\x00\x00", 10));
}

TEST_F(Touchemu, AnswersDosboxHandshakeLine)
{
    // Without transparent:1 DOSBox opens with its modem lines (FFh 00h) and
    // sends nothing until CTS and DSR are raised.
    start({});
    write(std::string("\xFF\x00\x01J\r", 5));
    EXPECT_EQ(read(5), "\xFF\x03\x01P\r");
}

TEST_F(Touchemu, KeepsCalibrationAndCorrectionsInItsNvramFile)
{
    // A calibration of a panel turned half round (corners 460 either side of
    // (1436, 1436)) and a correction of (10, -5) at the centre grid point.
    const std::string g = "01CC01CC" "FE3401CC" "FE34FE34" "01CCFE34" "059C059C";
    std::string c(100, '0');
    c.replace(48, 4, "0AFB");
    const std::string nvram = dir_ + "/controller.nv";
    start({"--nvram", nvram});
    EXPECT_TRUE(readFile(nvram).empty()) << "a new controller writes nothing until it keeps something";
    write("\x01g\r" + g + "\x01" "C\r" + c);
    EXPECT_TRUE(waitFor([&] {
        const std::string kept = readFile(nvram);
        return kept.find("\ng " + g + "\n") != std::string::npos && kept.find("\nC " + c + "\n") != std::string::npos;
    })) << readFile(nvram);
    stop();

    // Powered up again: the centre reads (1024, 1024) calibrated, less
    // twice the correction.
    std::ofstream(dir_ + "/touch.txt") << "raw 1436 1436\n";
    start({"--nvram", nvram, "--script", dir_ + "/touch.txt", "--script-start", "connect"});
    const std::string report = read(5);
    ASSERT_EQ(report.size(), 5u);
    const int x = ((report[1] << 7) | report[2]) >> 3, y = ((report[3] << 7) | report[4]) >> 3;
    EXPECT_EQ(x, 1004);
    EXPECT_EQ(y, 1034);
    stop();

    // An EEPROM file it cannot read is refused with a message.
    std::ofstream(nvram) << "g 12345\n";
    const std::string command = std::string(TOUCHEMU_PATH) + " --nvram " + nvram + " --quit-after 5 2>" + dir_ + "/err";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_NE(readFile(dir_ + "/err").find("controller.nv: line 1: not a calibration"), std::string::npos)
        << readFile(dir_ + "/err");
}
