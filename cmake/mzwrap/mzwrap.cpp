// Wraps a flat real-mode program image (linked at offset 100h) in a minimal
// MZ header, so that DOS loads it with CS = DS = SS = the program segment
// prefix, IP = 100h, SP = FFFEh, and gives it exactly one 64 KiB segment.
// With --compact the header asks only for the image, the stack and BYTES
// for the command line and environment (the start-up puts the stack at the
// top of what it got): a resident program then loads into an upper memory
// block that holds that much.
//
//   mzwrap IMAGE.bin OUT.EXE [--elf PROGRAM.elf] [--stack BYTES] [--compact BYTES]
//
// With --elf it reads the linker's symbols for the end of static data and
// the end of the program, prints the sizes and fails when the program and
// its stack no longer fit the segment.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr uint32_t LOAD_OFFSET = 0x100;     // the image follows the PSP
constexpr uint32_t SEGMENT_BYTES = 0x10000;
constexpr uint32_t HEADER_BYTES = 32;       // 28-byte header, whole paragraphs

bool readFile(const std::string& path, std::vector<uint8_t>& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

uint32_t le16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }
uint32_t le32(const std::vector<uint8_t>& b, size_t at) { return le16(b, at) | (le16(b, at + 2) << 16); }

// The values of the named symbols in an ELF32 little-endian file.
bool elfSymbols(const std::vector<uint8_t>& elf, std::map<std::string, uint32_t>& symbols)
{
    if (elf.size() < 52 || std::memcmp(elf.data(), "\x7f" "ELF\x01\x01", 6) != 0)
        return false;
    uint32_t shoff = le32(elf, 32), shentsize = le16(elf, 46), shnum = le16(elf, 48);
    if (shentsize < 40 || uint64_t(shoff) + uint64_t(shnum) * shentsize > elf.size())
        return false;
    for (uint32_t i = 0; i < shnum; ++i) {
        size_t sh = shoff + size_t(i) * shentsize;
        if (le32(elf, sh + 4) != 2) // SHT_SYMTAB
            continue;
        uint32_t off = le32(elf, sh + 16), size = le32(elf, sh + 20), link = le32(elf, sh + 24);
        if (link >= shnum || uint64_t(off) + size > elf.size())
            return false;
        size_t strSh = shoff + size_t(link) * shentsize;
        uint32_t strOff = le32(elf, strSh + 16), strSize = le32(elf, strSh + 20);
        if (uint64_t(strOff) + strSize > elf.size())
            return false;
        for (uint32_t s = off; s + 16 <= off + size; s += 16) {
            uint32_t name = le32(elf, s);
            if (name >= strSize)
                continue;
            const char* begin = reinterpret_cast<const char*>(&elf[strOff + name]);
            symbols[std::string(begin, strnlen(begin, strSize - name))] = le32(elf, s + 4);
        }
        return true;
    }
    return false;
}

void put16(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

int usage()
{
    std::fprintf(stderr, "usage: mzwrap IMAGE.bin OUT.EXE [--elf PROGRAM.elf] [--stack BYTES] [--compact BYTES]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> positional;
    std::string elfPath;
    uint32_t stack = 0;
    uint32_t compactArguments = 0; // 0: the whole segment
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--elf" && i + 1 < argc)
            elfPath = argv[++i];
        else if (a == "--stack" && i + 1 < argc)
            stack = uint32_t(std::strtoul(argv[++i], nullptr, 0));
        else if (a == "--compact" && i + 1 < argc)
            compactArguments = uint32_t(std::strtoul(argv[++i], nullptr, 0));
        else if (a.size() > 1 && a[0] == '-')
            return usage();
        else
            positional.push_back(a);
    }
    if (positional.size() != 2)
        return usage();
    const std::string& out = positional[1];
    std::string name = out.substr(out.find_last_of('/') + 1);

    std::vector<uint8_t> image;
    if (!readFile(positional[0], image)) {
        std::fprintf(stderr, "mzwrap: cannot read %s\n", positional[0].c_str());
        return 1;
    }
    uint32_t programEnd = LOAD_OFFSET + uint32_t(image.size());
    uint32_t staticEnd = programEnd;
    if (!elfPath.empty()) {
        std::vector<uint8_t> elf;
        std::map<std::string, uint32_t> symbols;
        if (!readFile(elfPath, elf) || !elfSymbols(elf, symbols) || !symbols.count("_end")
            || !symbols.count("__static_data_end")) {
            std::fprintf(stderr, "mzwrap: %s: no _end and __static_data_end symbols\n", elfPath.c_str());
            return 1;
        }
        programEnd = std::max(programEnd, symbols["_end"]);
        staticEnd = symbols["__static_data_end"];
    }
    if (programEnd + stack > SEGMENT_BYTES) {
        std::fprintf(stderr, "mzwrap: %s: %u bytes of program and %u of stack exceed the 64 KiB segment by %u\n",
                     name.c_str(), programEnd - LOAD_OFFSET, stack, programEnd + stack - SEGMENT_BYTES);
        return 1;
    }

    // DOS gives the program the PSP, the load image and minalloc paragraphs;
    // with maxalloc = minalloc it leaves the rest of memory to a child.
    uint32_t imageParagraphs = (uint32_t(image.size()) + 15) / 16;
    uint32_t wanted = SEGMENT_BYTES;
    if (compactArguments) {
        uint32_t least = (programEnd + compactArguments + stack + 15) / 16 * 16;
        wanted = std::min(least, SEGMENT_BYTES);
    }
    uint32_t extra = wanted / 16 - LOAD_OFFSET / 16 - imageParagraphs;
    uint32_t sp = wanted - 2;
    uint32_t fileSize = HEADER_BYTES + uint32_t(image.size());

    std::vector<uint8_t> header(HEADER_BYTES, 0);
    header[0] = 'M';
    header[1] = 'Z';
    put16(header, 2, fileSize % 512);            // bytes in the last page
    put16(header, 4, (fileSize + 511) / 512);    // pages
    put16(header, 6, 0);                         // relocations
    put16(header, 8, HEADER_BYTES / 16);         // header paragraphs
    put16(header, 10, extra);                    // minalloc
    put16(header, 12, extra);                    // maxalloc
    put16(header, 14, 0xFFF0);                   // SS relative to the load segment: the PSP
    put16(header, 16, sp);                       // SP
    put16(header, 20, LOAD_OFFSET);              // IP
    put16(header, 22, 0xFFF0);                   // CS relative to the load segment: the PSP
    put16(header, 24, 0x1C);                     // relocation table offset (empty)

    std::ofstream o(out, std::ios::binary | std::ios::trunc);
    o.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
    o.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    if (!o.flush()) {
        std::fprintf(stderr, "mzwrap: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("%s: image %u bytes, static data to %04Xh, program to %04Xh, stack %u, free %u, asks for %u\n",
                name.c_str(), unsigned(image.size()), staticEnd, programEnd, stack,
                SEGMENT_BYTES - programEnd - stack, wanted);
    return 0;
}
