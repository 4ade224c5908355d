// Fuzz target for SETUP's paths: any destination, drives, current and
// existing directories and answers, through normalize, fullPath and SETUP
// itself over a fake MS-DOS. Checks memory safety (ASan, UBSan) and that
//  - a normal form is at most 80 characters, upper case, without doubled
//    backslashes, and ends in a backslash unless the path ended in a colon;
//  - a full path is a drive, a backslash and directories that end in one
//    backslash, with no colon but the drive's;
//  - SETUP ends with 0 or 1, prints its three lines only with 0, and then
//    DEST_PATH ends in one backslash and names a directory that exists,
//    which is the current directory of the current drive.
// Input: a byte of drives (bit 0 D:, bit 1 E:, bits 2-3 the current drive
// C:, D:, E:), five key bytes, then NUL-separated texts: the destination
// (none when empty), the current directories of C:, D: and E:, and more
// directories that exist before SETUP runs.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pc/dos.h"
#include "setup/paths.h"
#include "setup/setup.h"
#include "setup_fake.h"

namespace {

#define REQUIRE(c) ((c) ? (void)0 : abort())

const char ORDINARY_DRIVES[] = "CDE";

// Every directory of a path as typed, from the root down, where DOS lets it
// be made.
void makeDirectories(const std::string& path)
{
    for (size_t cut = path.find_first_of("\\/", 3); ; cut = path.find_first_of("\\/", cut + 1)) {
        dosMakeDirectory(path.substr(0, cut).c_str());
        if (cut == std::string::npos)
            return;
    }
}

bool endsInOneBackslash(const std::string& path)
{
    size_t n = path.size();
    return n >= 1 && path[n - 1] == '\\' && (n < 2 || path[n - 2] != '\\');
}

void checkNormalForm(const std::string& typed)
{
    PathText out;
    if (!normalize(typed.c_str(), out)) {
        REQUIRE(out[0] == '\0');
        return;
    }
    std::string form = out;
    REQUIRE(form.size() <= PATH_MAX_LENGTH);
    REQUIRE(form.find("\\\\") == std::string::npos);
    for (char c : form)
        REQUIRE(!(c >= 'a' && c <= 'z'));
    bool endsInColon = !typed.empty() && typed.back() == ':';
    REQUIRE(endsInColon ? form.back() == ':' : endsInOneBackslash(form));
}

void checkFullPath(const std::string& typed)
{
    PathText out;
    FullPathResult result = fullPath(typed.c_str(), out);
    std::string path = out;
    REQUIRE(path.size() <= PATH_MAX_LENGTH);
    if (result == FULL_PATH_NO_DRIVE) {
        REQUIRE(path.size() == 2 && path[1] == ':');
        return;
    }
    if (result != FULL_PATH_OK) {
        REQUIRE(path.empty());
        return;
    }
    REQUIRE(path.size() >= 3 && path[0] >= 'A' && path[0] <= 'Z' && path[1] == ':' && path[2] == '\\');
    REQUIRE(endsInOneBackslash(path));
    REQUIRE(path.find(':', 2) == std::string::npos);
    REQUIRE(path.find("\\\\") == std::string::npos);
}

void checkSetup(const std::string& typed)
{
    std::string argument = typed;
    char program[] = "SETUP";
    char* argv[] = {program, &argument[0], nullptr};
    int argc = typed.empty() ? 1 : 2;
    int code = setupMain(argc, argv, nullptr);
    REQUIRE(code == 0 || code == 1);
    const std::string& out = setupfake::output;
    if (code == 1) {
        REQUIRE(out.empty());
        return;
    }
    const std::string head = "@echo off\r\nset SRC_PATH=";
    const std::string middle = "\r\nset DEST_PATH=";
    REQUIRE(out.compare(0, head.size(), head) == 0);
    size_t at = out.find(middle);
    REQUIRE(at != std::string::npos && out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0);
    std::string destination = out.substr(at + middle.size(), out.size() - 2 - at - middle.size());
    REQUIRE(destination.find_first_of("\r\n") == std::string::npos);
    REQUIRE(endsInOneBackslash(destination));

    uint8_t drive;
    std::string directory;
    REQUIRE(setupfake::findDirectory(destination.c_str(), drive, directory));
    REQUIRE(drive == setupfake::currentDrive);
    REQUIRE(setupfake::drives[drive].current == directory);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6)
        return 0;
    setupfake::reset();
    setupfake::drives[3].present = data[0] & 1;
    setupfake::drives[4].present = data[0] & 2;
    setupfake::keys.assign(data + 1, data + 6);

    std::vector<std::string> texts;
    std::string text;
    for (size_t i = 6; i < size; ++i) {
        if (data[i] == 0) {
            texts.push_back(text);
            text.clear();
        } else {
            text += char(data[i]);
        }
    }
    texts.push_back(text);
    texts.resize(std::max<size_t>(texts.size(), 4));

    for (size_t i = 4; i < texts.size(); ++i)
        makeDirectories(texts[i]);
    for (uint8_t d = 0; d < 3; ++d) {
        std::string current = std::string(1, ORDINARY_DRIVES[d]) + ":\\" + texts[1 + d];
        makeDirectories(current);
        dosChangeDirectory(current.c_str());
    }
    uint8_t current = uint8_t(2 + (data[0] >> 2 & 3) % 3);
    if (setupfake::drives[current].present)
        setupfake::currentDrive = current;

    const std::string& typed = texts[0];
    checkNormalForm(typed);
    checkFullPath(typed);
    checkSetup(typed);
    return 0;
}
