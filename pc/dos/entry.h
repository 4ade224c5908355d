// Entry stubs: 16-bit code through which a hardware interrupt, an INT call
// or a far call enters the program's C++ code. Each stub saves EAX and jumps
// with its descriptor (private stack, handler, kind of return) to the body
// in pc/dos/entry.S, which builds EntryFrame (pc/interrupts.h) on the private
// stack; pc/dos/interrupts.cpp pins that layout, so the three change
// together.
//
// Use the macros at namespace scope, with a numeric literal for the stack
// size, the stack in the same file as its entries (or made theirs with
// PC_ENTRY_STACK_SHARE in its own), and not in a file that is
// linked as transient code: a stub must stay in memory as long as its vector
// points at it. The stub's symbols are local to the file, unless a
// PC_ENTRY_DECLARE the file includes makes the stub's label global.
//
// The stub and the body, with interrupts disabled from the first instruction:
//   - far entries first push the flags (the caller's stack carries the
//     return address and these 2 bytes, nothing else);
//   - saves the caller's EAX, EBX and SS:ESP in code-segment scratch words
//     that all entries share;
//   - stays on the current stack when SS is the program's segment and SP
//     lies inside the private stack (a nested entry); else switches to the
//     private stack: PC_DOS_REENTRY_MARGIN bytes below pcdos_reentrySp when
//     that lies inside it (entered from a callee of a call-out that runs on
//     a stack of its own, see pc/dos/calls.S), or at its top;
//   - pushes the kind of return, the caller's SS and ESP, then DS ES FS GS
//     and pushal, so that ESP points at the EntryFrame; its esp slot holds
//     the caller's ESP;
//   - loads DS = ES = CS, clears the direction flag and calls
//     handler(frame) with interrupts still disabled (the frame's address in
//     EAX, PCDOS_REG_ARGS);
//   - reverses everything with interrupts disabled and returns with iretw
//     (interrupt entries) or popfw; lretw (far entries).
#pragma once

// What a callee may push on the caller's stack before it switches to its own
// (DOS keeps 18 bytes of registers there, so does a compiler's interrupt
// function), left alone by an entry below pcdos_reentrySp.
#define PC_DOS_REENTRY_MARGIN 64

#define PC_DOS_STR2(x) #x
#define PC_DOS_STR(x) PC_DOS_STR2(x)

#define PC_ENTRY_STACK(stackName, bytes)                                                  \
    static_assert((bytes) % 2 == 0, "stack size must be even");                       \
    asm(".pushsection .bss.pcstack_" #stackName ",\"aw\",@nobits\n"                      \
        ".balign 4\n"                                                                     \
        "pcstack_" #stackName ":\n"                                                       \
        ".skip " PC_DOS_STR(bytes) "\n"                                                   \
        "pcstack_" #stackName "_top:\n"                                                   \
        ".popsection")

// In the stack's file: entries in other files of the program may name the
// stack too, and nest on it with this file's.
#define PC_ENTRY_STACK_SHARE(stackName) asm(".globl pcstack_" #stackName ", pcstack_" #stackName "_top")

// The value pcdos_reentrySp takes for a reserve of the stack's lowest
// `bytes`: an entry from outside starts at the reserve's top.
#define PC_ENTRY_STACK_POINT(stackName, bytes)                                            \
    __extension__({                                                                       \
        uint16_t pcdos_point;                                                             \
        asm("movw $pcstack_" #stackName "+%c1, %w0"                                       \
            : "=r"(pcdos_point)                                                           \
            : "i"((bytes) + PC_DOS_REENTRY_MARGIN));                                      \
        pcdos_point;                                                                      \
    })

// The stub's label as C++ sees it, for PC_ENTRY_ADDRESS; declaring it again is
// harmless.
#define PC_DOS_STUB_REF(entryName) extern const char pcdos_stub_##entryName[] asm("pcentry_" #entryName)

// In a header, for an entry whose address start-up code in another file takes:
// the stub's label becomes global, so the entry's file must include it.
#define PC_ENTRY_DECLARE(entryName)            \
    asm(".globl pcentry_" #entryName);         \
    PC_DOS_STUB_REF(entryName)

#define PC_DOS_RETURN_IRET 0
#define PC_DOS_RETURN_FAR 1

#define PC_DOS_ENTRY(entryName, handler, stackName, prologue, kind)                      \
    static void pcdos_call_##entryName(EntryFrame* frame) asm("pcentry_" #entryName "_call") \
        __attribute__((used)) PCDOS_REG_ARGS;                                             \
    static PCDOS_REG_ARGS void pcdos_call_##entryName(EntryFrame* frame) { handler(*frame); } \
    PC_DOS_STUB_REF(entryName);                                                           \
    asm(".pushsection .text.pcentry_" #entryName ",\"ax\",@progbits\n"                   \
        ".code16\n"                                                                       \
        "pcentry_" #entryName ":\n"                                                       \
        prologue                                                                          \
        "cli\n"                                                                           \
        "movl %eax, %cs:pcdos_entryEax\n"                                                 \
        "movw $pcentry_" #entryName "_desc, %ax\n"                                        \
        "jmp pcdos_entry\n"                                                               \
        "pcentry_" #entryName "_desc:\n"                                                  \
        ".word pcstack_" #stackName ", pcstack_" #stackName "_top\n"                      \
        ".word pcentry_" #entryName "_call, " PC_DOS_STR(kind) "\n"                       \
        ".code16gcc\n"                                                                    \
        ".popsection")

#define PC_INTERRUPT_ENTRY(entryName, handler, stackName) \
    PC_DOS_ENTRY(entryName, handler, stackName, "", PC_DOS_RETURN_IRET)
#define PC_FAR_ENTRY(entryName, handler, stackName) \
    PC_DOS_ENTRY(entryName, handler, stackName, "pushfw\n", PC_DOS_RETURN_FAR)
