// korin.ini: the path rule, the reader's cases, the loader's ranges and the
// file it writes back, over panel records built as installation builds them.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <map>

#include "driver/install.h"
#include "driver/settings.h"
#include "driver/state.h"
#include "port/ps2.h"
#include "port/serial.h"
#include "settings/settings_format.h"
#include "tests/driver/startup_helpers.h"

namespace {

using startup::Pc;

TEST(SettingsPath, TheProgramsDirectoryWhenItHasDriveAndDirectoryElseTheRootOfC)
{
    sim::Machine m;
    const std::pair<const char*, std::string> cases[] = {
        {"C:\\TOUCH\\KORIN.EXE", "C:\\TOUCH\\korin.ini"},
        {"D:\\A\\B\\KORIN.EXE", "D:\\A\\B\\korin.ini"},
        {"C:\\KORIN.EXE", "C:\\korin.ini"},
        {"KORIN.EXE", "C:\\korin.ini"},
        {"\\TOUCH\\KORIN.EXE", "C:\\korin.ini"},
        {"D:KORIN.EXE", "C:\\korin.ini"},
        {"", "C:\\korin.ini"},
        {nullptr, "C:\\korin.ini"},
    };
    for (const auto& [argv0, path] : cases) {
        char buffer[SETTINGS_PATH_SIZE];
        settingsPath(argv0, buffer);
        EXPECT_EQ(buffer, path) << (argv0 ? argv0 : "(null)");
    }
    // A directory longer than DOS allows is cut, never written past the buffer.
    std::string deep = "C:\\" + std::string(200, 'D') + "\\KORIN.EXE";
    char buffer[SETTINGS_PATH_SIZE + 8];
    memset(buffer, 0x5A, sizeof buffer);
    settingsPath(deep.c_str(), *reinterpret_cast<char(*)[SETTINGS_PATH_SIZE]>(buffer));
    EXPECT_LT(strlen(buffer), size_t(SETTINGS_PATH_SIZE));
    for (size_t i = SETTINGS_PATH_SIZE; i < sizeof buffer; ++i)
        EXPECT_EQ(buffer[i], 0x5A);
}

struct Mode {
    uint16_t mode, selectDelay, clickDelay;
    int16_t inPlaceX, inPlaceY;
    bool operator==(const Mode& o) const
    {
        return mode == o.mode && selectDelay == o.selectDelay && clickDelay == o.clickDelay &&
               inPlaceX == o.inPlaceX && inPlaceY == o.inPlaceY;
    }
};
std::ostream& operator<<(std::ostream& os, const Mode& m)
{
    return os << m.mode << "," << m.selectDelay << "," << m.clickDelay << "," << m.inPlaceX << "," << m.inPlaceY;
}

using Mapping = std::array<int, 5>;
const Mode DEFAULTS{MODE_NORMAL, 32, 32, 8, 8};
const Mapping IDENTITY{0, 0, 1000, 1000, 0};
const char* const NO_FILE = nullptr;

// The loader over records opened as installation opens them, in port order,
// on a fresh machine (so fresh static data) each.
struct Loader {
    Loader()
    {
        comRegister(nullptr);
        ps2Register();
    }
    void open(std::initializer_list<uint16_t> ports)
    {
        for (uint16_t port : ports)
            ASSERT_EQ(openPanel(port, 12), 0);
    }
    void load(const char* text)
    {
        if (text)
            pc.m.writeFile("C:\\korin.ini", text);
        loadSettings("C:\\KORIN.EXE");
    }
    Mode mode() const
    {
        return Mode{modeBlock.mode, modeBlock.selectDelay, modeBlock.clickDelay, modeBlock.inPlaceX,
                    modeBlock.inPlaceY};
    }
    std::map<uint16_t, Mapping> mappings() const
    {
        std::map<uint16_t, Mapping> all;
        for (PanelRecord* p = panelList.get(); p; p = Near<PanelRecord>{p->next}.get())
            all[p->portId] = Mapping{p->llX, p->llY, p->urX, p->urY, p->orientation};
        return all;
    }
    std::string written() const { return pc.m.readFile("C:\\korin.ini"); }

    Pc pc;
};
struct LoaderTest : ::testing::Test, Loader {};

TEST_F(LoaderTest, WithoutAFileTheDefaultsAreUsedAndAFileLikeTheExampleIsWritten)
{
    open({PORT_ID_COM1, PORT_ID_PS2});
    modeBlock.touchDown = 1;
    modeBlock.rightArmState = 2;
    modeBlock.nextTouchButton = 2;
    modeBlock.touchButton = 1;
    load(NO_FILE);
    EXPECT_EQ(mode(), DEFAULTS);
    EXPECT_EQ(modeBlock.touchDown + modeBlock.rightArmState + modeBlock.nextTouchButton + modeBlock.touchButton, 0);
    EXPECT_EQ(written(), startup::DEFAULT_FILE_PS2_COM1);
}

TEST(Loader, ReaderCases)
{
    struct Case {
        const char* name;
        const char* file;
        Mode mode;
        std::map<uint16_t, Mapping> mappings; // COM1 and COM2 panels
    };
    const Mapping COM1_SET{10, 20, 990, 980, 2};
    const Case cases[] = {
        {"keys, sections and words ignore case", "[mousemode]\nmode = CLICK\n", {MODE_CLICK, 32, 32, 8, 8}, {}},
        {"ranges", "[MouseMode]\nSelectDelay = 1\nClickDelay = 300\nInPlaceX = 9\nInPlaceY = 10\n",
         {MODE_NORMAL, 32, 300, 8, 10}, {}},
        {"upper ends", "[MouseMode]\nSelectDelay = 301\nClickDelay = 2\nInPlaceX = 100\nInPlaceY = 101\n",
         {MODE_NORMAL, 32, 2, 100, 8}, {}},
        {"no number", "[MouseMode]\nSelectDelay = abc\nClickDelay =\nInPlaceX = 50\n", {MODE_NORMAL, 32, 32, 50, 8}, {}},
        {"numbers that do not fit 16 bits", "[MouseMode]\nSelectDelay = 65538\nClickDelay = -65500\nInPlaceX = 65586\n",
         {MODE_NORMAL, 32, 32, 8, 8}, {}},
        {"an unknown mode word keeps the mode", "[MouseMode]\nMode = Select\nMode = Fast\n", {MODE_SELECT, 32, 32, 8, 8}, {}},
        {"the first word of the value", "[MouseMode]\nMode=  select now\nClickDelay=45 reports\n",
         {MODE_SELECT, 32, 45, 8, 8}, {}},
        {"a key of two words is its first word", "[MouseMode]\nSelect Delay = 40\nClick Delay = 40\n", DEFAULTS, {}},
        {"an indented header is not one",
         "[MouseMode]\nMode = Select\n  [Mapping]\nClickDelay = 50\nCOM1 = 10, 20, 990, 980, 2\n",
         {MODE_SELECT, 32, 50, 8, 8}, {}},
        {"lines before the first header", "Mode = Click\nCOM1 = 10, 20, 990, 980, 2\n[Mapping]\n", DEFAULTS, {}},
        {"other headers keep the section", "[MouseMode]\n[Colours]\nMode = Click\n[MappingX]\nCOM1 = 10,20,990,980,2\n",
         {MODE_CLICK, 32, 32, 8, 8}, {{PORT_ID_COM1, COM1_SET}}},
        {"a header word runs to white space", "[MouseModeAndMore\nMode = Click\n[Mapping] [MouseMode]\nMode = Select\n",
         {MODE_CLICK, 32, 32, 8, 8}, {}},
        {"mapping lines", "[Mapping]\nCOM1 = 10, 20, 990, 980, 2\ncom2=-1,-2,-3,-4,-5\n", DEFAULTS,
         {{PORT_ID_COM1, COM1_SET}, {PORT_ID_COM2, {-1, -2, -3, -4, -5}}}},
        {"malformed mapping lines",
         "[Mapping]\nCOM1 = 10 , 20, 990, 980, 2\nCOM1 = 10, 20, 990\nCOM2 = 1, 2, 3, 4, 70000\nCOM 1 = 1,2,3,4,5\n",
         DEFAULTS, {}},
        {"mapping keys in the mode section and mode keys in the mapping section",
         "[MouseMode]\nCOM1 = 10, 20, 990, 980, 2\n[Mapping]\nMode = Click\n", DEFAULTS, {}},
        {"the last line of a key wins", "[Mapping]\nCOM1 = 1, 1, 1, 1, 1\nCOM1 = 10, 20, 990, 980, 2\n[MouseMode]\n"
         "InPlaceX = 20\nInPlaceX = 30\n", {MODE_NORMAL, 32, 32, 30, 8}, {{PORT_ID_COM1, COM1_SET}}},
        {"CR LF, Ctrl-Z and what follows it", "[MouseMode]\r\nMode = Click\r\n\x1a[MouseMode]\nMode = Select\n",
         {MODE_CLICK, 32, 32, 8, 8}, {}},
        {"blanks between the bracket and the word", "[  MouseMode]\nMode = Click\n", {MODE_CLICK, 32, 32, 8, 8}, {}},
        {"junk", "[\n=\n[=]\n==\nMode = Click\n[MouseMode\n\x01\x02\xff=\xfe\n=Select\n", DEFAULTS,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loader run;
        run.open({PORT_ID_COM1, PORT_ID_COM2});
        run.load(c.file);
        EXPECT_EQ(run.mode(), c.mode);
        std::map<uint16_t, Mapping> expected{{PORT_ID_COM1, IDENTITY}, {PORT_ID_COM2, IDENTITY}};
        for (const auto& [port, values] : c.mappings)
            expected[port] = values;
        EXPECT_EQ(run.mappings(), expected);
    }
}

TEST_F(LoaderTest, TheRewriteKeepsOnlyWhatTheDriverKnowsInListOrder)
{
    open({PORT_ID_COM1, PORT_ID_COM2});
    load("; notes\n[MouseMode]\nMode = select\nSelectDelay = 1\nClickDelay = 64\nColour = red\n"
         "[Mapping]\nPS2 = 5, 5, 995, 995, 1\nCOM1 = 10, 20, 990, 980, 2\n");
    EXPECT_EQ(written(), "[MouseMode]\r\nMode = Select\r\nSelectDelay = 32\r\nClickDelay = 64\r\nInPlaceX = 8\r\n"
                         "InPlaceY = 8\r\n\r\n[Mapping]\r\nCOM2 = 0, 0, 1000, 1000, 0\r\n"
                         "COM1 = 10, 20, 990, 980, 2\r\n");
}

TEST_F(LoaderTest, ALineLongerThanTheBufferArrivesInPiecesEachReadLikeALine)
{
    open({PORT_ID_COM1});
    // The second piece starts with the header; the third piece's key is read.
    std::string file = "[Mapping]\n" + std::string(199, ' ') + "[MouseMode]" + std::string(188, ' ') +
                       "Mode = Click\n" + std::string(5000, 'x') + "\nInPlaceY = 77\n";
    load(file.c_str());
    EXPECT_EQ(mode(), (Mode{MODE_CLICK, 32, 32, 8, 77}));
}

// A file edited on another system: its calibration survives KORIN's rewrite
// whatever ends its lines.
TEST(Loader, EveryLineEndStyleKeepsTheSettingsAndTheCalibration)
{
    const char* const lines[] = {"[MouseMode]", "Mode = Click", "ClickDelay = 45", "", "[Mapping]",
                                 "COM1 = 10, 20, 990, 980, 2", "COM2 = -5, 0, 1005, 1000, 1"};
    for (const char* end : {"\r\n", "\n", "\r", "\n\r"}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(end)));
        std::string file;
        for (const char* line : lines)
            file += std::string(line) + end;
        Loader run;
        run.open({PORT_ID_COM1, PORT_ID_COM2});
        run.load(file.c_str());
        EXPECT_EQ(run.mode(), (Mode{MODE_CLICK, 32, 45, 8, 8}));
        EXPECT_EQ(run.mappings(), (std::map<uint16_t, Mapping>{{PORT_ID_COM1, {10, 20, 990, 980, 2}},
                                                               {PORT_ID_COM2, {-5, 0, 1005, 1000, 1}}}));
        EXPECT_NE(run.written().find("\r\n[Mapping]\r\nCOM2 = -5, 0, 1005, 1000, 1\r\nCOM1 = 10, 20, 990, 980, 2\r\n"),
                  std::string::npos)
            << run.written();
    }
}

TEST_F(LoaderTest, AFileThatCannotBeWrittenStaysAsItWas)
{
    open({PORT_ID_COM1});
    std::filesystem::create_directories(pc.m.hostPath("C:\\korin.ini")); // a directory in its place
    load(NO_FILE);
    EXPECT_EQ(mode(), DEFAULTS);
    EXPECT_TRUE(std::filesystem::is_directory(pc.m.hostPath("C:\\korin.ini")));
}

TEST_F(LoaderTest, ACalibrationWithNegativeValuesSurvivesTwoInstallations)
{
    open({PORT_ID_COM1});
    load("[Mapping]\nCOM1 = -20, -5, 1020, 990, -1\n");
    load(NO_FILE);
    EXPECT_EQ(mappings().at(PORT_ID_COM1), (Mapping{-20, -5, 1020, 990, -1}));
    EXPECT_NE(written().find("COM1 = -20, -5, 1020, 990, -1\r\n"), std::string::npos) << written();
}

TEST(SettingsFile, WriteReadWriteGivesTheSameFileForExtremeValuesInEveryField)
{
    startup::Pc pc;
    const MouseModeBlock block{MODE_CLICK, 65535, 0, -32768, 32767, 0, 0, 0, 0, {}};
    const PortMapping written[] = {
        {PORT_ID_PS2, {-32768, 32767, -1, 0, -32768}},
        {PORT_ID_COM2, {32767, -32768, 1, -1, 32767}},
        {PORT_ID_COM1, {-20, -5, 1020, 990, -1}},
    };
    ASSERT_TRUE(writeSettingsFile("C:\\A.INI", block, written, 3));

    MouseModeBlock read{};
    PortMapping mappings[] = {{PORT_ID_COM1, {}}, {PORT_ID_COM2, {}}, {PORT_ID_PS2, {}}};
    ASSERT_TRUE(readSettingsFile("C:\\A.INI", read, mappings, 3));
    const PortMapping back[] = {mappings[2], mappings[1], mappings[0]};
    ASSERT_TRUE(writeSettingsFile("C:\\B.INI", read, back, 3));
    EXPECT_EQ(pc.m.readFile("C:\\A.INI"), pc.m.readFile("C:\\B.INI"));
    EXPECT_NE(pc.m.readFile("C:\\A.INI").find("PS2 = -32768, 32767, -1, 0, -32768\r\n"), std::string::npos);
}

TEST(SettingsFile, AFileThatCannotBeOpenedChangesNothing)
{
    startup::Pc pc;
    MouseModeBlock block{};
    block.selectDelay = 77;
    PortMapping mapping{PORT_ID_COM1, {1, 2, 3, 4, 5}};
    EXPECT_FALSE(readSettingsFile("C:\\NONE.INI", block, &mapping, 1));
    EXPECT_EQ(block.selectDelay, 77);
    EXPECT_EQ(mapping.values.orientation, 5);
}

} // namespace
