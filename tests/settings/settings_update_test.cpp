// NOLDA's mapping line replacement: which lines change, which stay, what is
// added, and that a failed write leaves the file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "settings/settings_update.h"
#include "sim/machine.h"

namespace {

const char PATH[] = "C:\\korin.ini";

MappingValues values(int llX, int llY, int urX, int urY, int orientation)
{
    MappingValues v;
    v.llX = int16_t(llX);
    v.llY = int16_t(llY);
    v.urX = int16_t(urX);
    v.urY = int16_t(urY);
    v.orientation = int16_t(orientation);
    return v;
}

const std::string HEAD =
    "[MouseMode]\r\n"
    "Mode = Normal\r\n"
    "SelectDelay = 32\r\n"
    "\r\n"
    "[Mapping]\r\n";

struct Case {
    const char* name;
    const char* port;
    std::string before, after;
};

TEST(MappingUpdate, ReplacesThePortsLinesInMappingAndKeepsEveryOtherLine)
{
    const MappingValues v = values(-12, 7, 1011, 985, 2);
    const std::string line = "COM1 = -12, 7, 1011, 985, 2\r\n";
    const Case cases[] = {
        {"spaced", "COM1", HEAD + "PS2 = 0, 0, 1000, 1000, 0\r\nCOM1 = 0, 0, 1000, 1000, 0\r\n",
         HEAD + "PS2 = 0, 0, 1000, 1000, 0\r\n" + line},
        {"unspaced and lower case", "COM1", HEAD + "com1=1,2,3,4,5\r\n; note\r\n", HEAD + line + "; note\r\n"},
        {"every matching line, as the reader applies each", "COM1",
         HEAD + "COM1 = 1, 2, 3, 4, 5\r\nCOM2 = 9, 9, 9, 9, 1\r\nCOM1=6,7,8,9,0\r\n",
         HEAD + line + "COM2 = 9, 9, 9, 9, 1\r\n" + line},
        {"a longer name is another key", "COM1", HEAD + "COM10 = 1, 2, 3, 4, 5\r\n",
         HEAD + line + "COM10 = 1, 2, 3, 4, 5\r\n"},
        {"missing line added after the header", "COM1", HEAD + "PS2 = 0, 0, 1000, 1000, 0\r\n",
         HEAD + line + "PS2 = 0, 0, 1000, 1000, 0\r\n"},
        {"a malformed line stays; the reader skips it", "COM1", HEAD + "COM1 = 10 , 20, 990, 980, 2\r\n",
         HEAD + line + "COM1 = 10 , 20, 990, 980, 2\r\n"},
        {"same key in another section stays", "COM1",
         "[MouseMode]\r\nCOM1 = 1, 2, 3, 4, 5\r\n[Mapping]\r\nCOM1 = 1, 2, 3, 4, 5\r\n",
         "[MouseMode]\r\nCOM1 = 1, 2, 3, 4, 5\r\n[Mapping]\r\n" + line},
        {"no section: appended", "COM1", "[MouseMode]\r\nMode = Click\r\n",
         "[MouseMode]\r\nMode = Click\r\n\r\n[Mapping]\r\n" + line},
        {"no section, last line without its end", "COM1", "[MouseMode]\r\nMode = Click",
         "[MouseMode]\r\nMode = Click\r\n\r\n[Mapping]\r\n" + line},
        {"header at the very end", "COM1", "[Mapping]", "[Mapping]\r\n" + line},
        {"empty file", "COM1", "", "\r\n[Mapping]\r\n" + line},
        {"a long line is replaced whole", "COM1",
         HEAD + "COM1 = 1, 2, 3, 4, 5 ; " + std::string(150, 'x') + "\r\nPS2 = 1, 1, 1, 1, 1\r\n",
         HEAD + line + "PS2 = 1, 1, 1, 1, 1\r\n"},
        {"a key inside a line is none", "COM1", HEAD + "; " + std::string(97, 'x') + "COM1 = 1, 2, 3, 4, 5\r\n",
         HEAD + line + "; " + std::string(97, 'x') + "COM1 = 1, 2, 3, 4, 5\r\n"},
        // The reader takes 199 characters at a time, each piece as a line.
        {"past 199 characters the reader sees a new line", "COM1",
         HEAD + "; " + std::string(197, 'x') + "COM1 = 1, 2, 3, 4, 5\r\n",
         HEAD + "; " + std::string(197, 'x') + line},
        {"numbers beyond 16 bits: the reader skips the line", "COM1", HEAD + "COM1 = 1, 2, 99999, 4, 5\r\n",
         HEAD + line + "COM1 = 1, 2, 99999, 4, 5\r\n"},
        // Files edited elsewhere: every line is kept, and written back as DOS lines.
        {"CR line ends", "COM1", "[MouseMode]\rMode = Click\r\r[Mapping]\rPS2 = 1, 1, 1, 1, 1\rCOM1 = 1, 2, 3, 4, 5\r",
         "[MouseMode]\r\nMode = Click\r\n\r\n[Mapping]\r\nPS2 = 1, 1, 1, 1, 1\r\n" + line},
        {"LF CR line ends", "COM1", "[MouseMode]\n\rMode = Click\n\r\n\r[Mapping]\n\rCOM1 = 1, 2, 3, 4, 5\n\r; end\n\r",
         "[MouseMode]\r\nMode = Click\r\n\r\n[Mapping]\r\n" + line + "; end\r\n"},
        {"LF line ends", "COM1", "[Mapping]\nCOM1 = 1, 2, 3, 4, 5\n\n; end", "[Mapping]\r\n" + line + "\r\n; end"},
    };
    for (const Case& c : cases) {
        sim::Machine m;
        m.writeFile(PATH, c.before);
        EXPECT_EQ(updateMappingLine(PATH, c.port, v), MAPPING_UPDATED) << c.name;
        EXPECT_EQ(m.readFile(PATH), c.after) << c.name;
        EXPECT_EQ(m.readFile("C:\\korin.$$$"), "") << c.name << ": the temporary file is gone";
    }
}

TEST(MappingUpdate, NoFileIsLeftAlone)
{
    sim::Machine m;
    EXPECT_EQ(updateMappingLine(PATH, "COM1", values(0, 0, 1000, 1000, 0)), MAPPING_NO_FILE);
    EXPECT_FALSE(std::filesystem::exists(m.hostPath(PATH)));
}

TEST(MappingUpdate, AFailedWriteLeavesTheFileAsItWas)
{
    sim::Machine m;
    const std::string before = HEAD + "COM1 = 1, 2, 3, 4, 5\r\n";
    m.writeFile(PATH, before);
    // The temporary file cannot be created where a directory has its name.
    std::filesystem::create_directory(m.hostPath("C:\\KORIN.$$$"));
    EXPECT_EQ(updateMappingLine(PATH, "COM1", values(1, 1, 1, 1, 1)), MAPPING_WRITE_FAILED);
    EXPECT_EQ(m.readFile(PATH), before);
}

TEST(MappingUpdate, TheFileInTheProgramsDirectory)
{
    sim::Machine m;
    std::filesystem::create_directory(m.hostPath("C:\\TOUCH"));
    m.writeFile("C:\\TOUCH\\korin.ini", HEAD + "PS2 = 0, 0, 1000, 1000, 0\r\n");
    EXPECT_EQ(updateMappingLine("C:\\TOUCH\\korin.ini", "PS2", values(5, 6, 995, 994, 3)), MAPPING_UPDATED);
    EXPECT_EQ(m.readFile("C:\\TOUCH\\korin.ini"), HEAD + "PS2 = 5, 6, 995, 994, 3\r\n");
}

} // namespace
