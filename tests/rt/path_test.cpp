// splitPath: the parts, the flags, and truncation to the part buffers.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include "rt/path.h"

namespace {

const int D = RT_PATH_DRIVE, DIR = RT_PATH_DIRECTORY, F = RT_PATH_FILENAME, E = RT_PATH_EXTENSION,
          W = RT_PATH_WILDCARDS;

// Each part in a buffer of exactly its size, followed by guard bytes.
struct Parts {
    char drive[RT_MAXDRIVE + 4];
    char dir[RT_MAXDIR + 4];
    char name[RT_MAXFILE + 4];
    char ext[RT_MAXEXT + 4];
    Parts() { memset(this, '#', sizeof *this); }
    bool guardsIntact() const
    {
        return tail(drive, RT_MAXDRIVE) && tail(dir, RT_MAXDIR) && tail(name, RT_MAXFILE) &&
               tail(ext, RT_MAXEXT);
    }
    static bool tail(const char* part, int size) { return std::string(part + size, 4) == "####"; }
};

} // namespace

TEST(Path, SplitsIntoParts)
{
    struct {
        const char* path;
        const char* drive;
        const char* dir;
        const char* name;
        const char* ext;
        int flags;
    } const cases[] = {
        {"C:\\TOUCH\\KORIN.EXE", "C:", "\\TOUCH\\", "KORIN", ".EXE", D | DIR | F | E},
        {"KORIN.EXE", "", "", "KORIN", ".EXE", F | E},
        {"C:KORIN", "C:", "", "KORIN", "", D | F},
        {"\\TOUCH\\", "", "\\TOUCH\\", "", "", DIR},
        {"d:touch\\", "d:", "touch\\", "", "", D | DIR},
        {"C:", "C:", "", "", "", D},
        {"", "", "", "", "", 0},
        {"d:/touch/sub/korin.ini", "d:", "/touch/sub/", "korin", ".ini", D | DIR | F | E},
        {"C:\\A.B\\FILE", "C:", "\\A.B\\", "FILE", "", D | DIR | F},
        {"A.B.C", "", "", "A.B", ".C", F | E},
        {"FILE.", "", "", "FILE", ".", F | E},
        {".EXE", "", "", "", ".EXE", E},
        {"C:\\TOUCH\\..", "C:", "\\TOUCH\\", "..", "", D | DIR | F},
        {"C:\\TOUCH\\*.EX?", "C:", "\\TOUCH\\", "*", ".EX?", D | DIR | F | E | W},
        {"LONGFILENAME.TEXT", "", "", "LONGFILE", ".TEX", F | E},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Parts p;
        EXPECT_EQ(splitPath(c.path, p.drive, p.dir, p.name, p.ext), c.flags);
        EXPECT_STREQ(p.drive, c.drive);
        EXPECT_STREQ(p.dir, c.dir);
        EXPECT_STREQ(p.name, c.name);
        EXPECT_STREQ(p.ext, c.ext);
        EXPECT_TRUE(p.guardsIntact());
    }
}

TEST(Path, OverlongPartsAreTruncatedToTheirBuffers)
{
    std::string path = "X:\\" + std::string(100, 'D') + "\\" + std::string(30, 'N') + "." +
                       std::string(30, 'E');
    Parts p;
    EXPECT_EQ(splitPath(path.c_str(), p.drive, p.dir, p.name, p.ext), D | DIR | F | E);
    EXPECT_EQ(std::string(p.dir), ("\\" + std::string(100, 'D')).substr(0, RT_MAXDIR - 1));
    EXPECT_EQ(std::string(p.name), std::string(RT_MAXFILE - 1, 'N'));
    EXPECT_EQ(std::string(p.ext), "." + std::string(RT_MAXEXT - 2, 'E'));
    EXPECT_TRUE(p.guardsIntact());
}

TEST(Path, NullPartsAreSkipped)
{
    char name[RT_MAXFILE];
    EXPECT_EQ(splitPath("C:\\TOUCH\\NOLDA.EXE", nullptr, nullptr, name, nullptr), D | DIR | F | E);
    EXPECT_STREQ(name, "NOLDA");
}
