// DOS services: program exit and residency, child programs, files, drive and
// directory, console.
#pragma once
#include <stdint.h>

[[noreturn]] void dosExit(uint8_t code);
// Terminate and stay resident (function 31h), keeping `paragraphs` from the
// program segment prefix on. Returns only when DOS refused.
void dosKeepResident(uint16_t paragraphs, uint8_t code);
// Gives the program's environment block back to DOS (function 49h) and
// clears its segment in the PSP; argv and envp are copies and stay valid.
// For a program about to go resident.
void dosFreeEnvironment();
// Copies the program's resident part (from 100h to the end of its static
// data) to `segment`, at the same offsets, and points every interrupt
// vector that named the program's own segment there, all with interrupts
// disabled: from then on the copy is the program that interrupts and
// callers reach. What runs on is the old copy, which should do nothing but
// end (its memory goes back to DOS; the block at `segment` must not be the
// program's own, or DOS frees it too).
void dosMoveResidentPart(uint16_t segment);
// Offset in the program segment just past the end of its static data.
uint16_t staticDataEnd();

// DOS error codes (as function 59h lists them) that the suite and the
// simulated DOS name.
enum : uint16_t {
    DOS_INVALID_FUNCTION = 1,
    DOS_FILE_NOT_FOUND = 2,
    DOS_PATH_NOT_FOUND = 3,
    DOS_TOO_MANY_OPEN_FILES = 4,
    DOS_ACCESS_DENIED = 5,
    DOS_INVALID_HANDLE = 6,
    DOS_NOT_ENOUGH_MEMORY = 8,
    DOS_INVALID_BLOCK = 9,
    DOS_BAD_FORMAT = 11,
    DOS_INVALID_DRIVE = 15,
    DOS_FAIL_ON_INT24 = 83, // the critical error handler answered Fail
    DOS_INVALID_PARAMETER = 87,
};

// The vectors DOS keeps in a program's PSP and puts back when it ends: the
// return address, Ctrl-C (INT 23h, run at DOS's next check after Ctrl-Break
// or Ctrl-C) and the critical error handler (INT 24h).
enum : uint8_t { DOS_TERMINATE_VECTOR = 0x22, DOS_BREAK_VECTOR = 0x23, DOS_CRITICAL_ERROR_VECTOR = 0x24 };

// INT 24h: AH describes the failed operation, DI's low byte is the error and
// the handler answers in AL.
enum : uint8_t {
    CRITICAL_WRITING = 0x01,
    CRITICAL_AREA_DATA = 0x06,
    CRITICAL_ALLOW_FAIL = 0x08,
    CRITICAL_ALLOW_RETRY = 0x10,
    CRITICAL_ALLOW_IGNORE = 0x20,
};
enum : uint8_t { CRITICAL_WRITE_PROTECTED = 0, CRITICAL_NOT_READY = 2 };
enum : uint8_t { CRITICAL_IGNORE = 0, CRITICAL_RETRY = 1, CRITICAL_ABORT = 2, CRITICAL_FAIL = 3 };

// Memory blocks, in paragraphs of 16 bytes. The allocation strategy
// (functions 5800h, 5801h) says where DOS looks: conventional memory only,
// upper memory only, or upper memory first; DOS looks in upper memory only
// while its blocks are linked into the chain (functions 5802h, 5803h).
enum : uint16_t { DOS_LOW_FIRST_FIT = 0x00, DOS_HIGH_ONLY_FIRST_FIT = 0x40, DOS_HIGH_FIRST_FIT = 0x80 };
// Upper memory starts where conventional memory ends, at 640 KiB; a
// program's block begins with its PSP.
enum : uint16_t { DOS_UPPER_MEMORY_START = 0xA000, DOS_PSP_PARAGRAPHS = 0x10 };
// Functions 48h and 49h: 0, or -1 with the error for dosLastError().
int16_t dosAllocate(uint16_t paragraphs, uint16_t& segment);
int16_t dosFree(uint16_t segment);
// The largest block DOS would give now, by the allocation strategy.
uint16_t dosLargestFreeBlock();
uint16_t dosAllocationStrategy();
void dosSetAllocationStrategy(uint16_t strategy);
bool dosUpperMemoryLinked();
// -1 when DOS has no upper memory to link (or is older than DOS 5).
int16_t dosLinkUpperMemory(bool linked);

// A block's memory control block, which DOS keeps in the paragraph in front
// of it: whose the block is (a PSP, or free, or DOS's own), its size, and
// the name DOS 4 and later keep there, which MEM /C shows.
enum : uint16_t { DOS_BLOCK_FREE = 0, DOS_BLOCK_SYSTEM = 8 };
struct DosBlock {
    uint16_t owner;
    uint16_t paragraphs;
    char name[9];
};
// False when no block header is in front of `segment`.
bool dosReadBlock(uint16_t segment, DosBlock& block);
// Gives a block to itself under a name (at most 8 characters): DOS frees it
// with no program's end, and MEM /C names it.
void dosOwnBlock(uint16_t segment, const char* name);

// How a child program ended (function 4Dh): AH, the way DOS ended it, and
// AL, its exit code (0 unless it ended normally or stayed resident).
enum : uint8_t { DOS_END_NORMAL = 0, DOS_END_CTRL_C = 1, DOS_END_CRITICAL_ERROR = 2, DOS_END_RESIDENT = 3 };
struct ChildEnd {
    uint8_t exitCode;
    uint8_t how;
};

// Runs a child program and waits for it. DOS hands the child `path` as its
// own name exactly as given here, so a caller passes a fully qualified one.
// Returns 0 and how the child ended in *end, or the DOS error code when it
// could not be started.
uint16_t dosExec(const char* path, const char* commandTail, ChildEnd* end);

// Files through DOS handles. Each call returns -1 on failure and leaves the
// DOS error code for dosLastError().
enum : uint8_t { DOS_READ = 0, DOS_WRITE = 1, DOS_READ_WRITE = 2 };
enum : int16_t { DOS_STDIN = 0, DOS_STDOUT = 1, DOS_STDERR = 2 };
int16_t dosOpen(const char* path, uint8_t access);
int16_t dosCreate(const char* path);
int16_t dosRead(int16_t handle, void* buffer, uint16_t count);
int16_t dosWrite(int16_t handle, const void* buffer, uint16_t count);
int16_t dosClose(int16_t handle);
uint16_t dosLastError();

// Current drive (0 = A:), current directory of a drive (1 = A:, 0 = the
// current one) without drive and leading backslash, into 64 bytes.
uint8_t dosCurrentDrive();
int16_t dosCurrentDirectory(uint8_t drive, char* buffer64);
// Makes a drive (0 = A:) the current one; -1 when it is still not current
// (no such drive).
int16_t dosSetCurrentDrive(uint8_t drive);
// Changes the current directory of the path's drive (function 3Bh); the
// current drive stays.
int16_t dosChangeDirectory(const char* path);
int16_t dosMakeDirectory(const char* path);
// Deletes a file (function 41h); renames or moves a file within a drive
// (function 56h; the new name must not exist yet). 0, or -1.
int16_t dosDelete(const char* path);
int16_t dosRename(const char* from, const char* to);
// File attributes (function 4300h), or -1 when the path does not exist.
int16_t dosFileAttributes(const char* path);
// The fully qualified form of a path (function 60h): drive, every directory
// from the root and the name, in upper case, "." and ".." resolved, into
// 128 bytes. The file need not exist. 0, or -1 (a missing drive, say).
enum : uint16_t { DOS_FULL_PATH_SIZE = 128 };
int16_t dosFullPath(const char* path, char* buffer128);
enum : uint16_t { DOS_ATTR_READ_ONLY = 0x01, DOS_ATTR_DIRECTORY = 0x10, DOS_ATTR_ARCHIVE = 0x20 };

// A key from standard input without echo (function 08h).
uint8_t dosReadKeyNoEcho();

// Gives the rest of the time slice away while a program polls for input
// (INT 2Fh AX=1680h; plain DOS ignores it). In the simulated PC a moment of
// virtual time passes, as it would with the CPU idle.
void dosIdle();
