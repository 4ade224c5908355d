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
// Offset in the program segment just past the end of its static data.
uint16_t staticDataEnd();

// Runs a child program and waits for it. Returns 0 and the child's exit code
// in *exitCode, or the DOS error code (2 file not found, 8 not enough memory,
// ...) when it could not be started.
uint16_t dosExec(const char* path, const char* commandTail, uint8_t* exitCode);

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
enum : uint16_t { DOS_ATTR_DIRECTORY = 0x10 };

// A key from standard input without echo (function 08h).
uint8_t dosReadKeyNoEcho();

// Gives the rest of the time slice away while a program polls for input
// (INT 2Fh AX=1680h; plain DOS ignores it). In the simulated PC a moment of
// virtual time passes, as it would with the CPU idle.
void dosIdle();
