// Entry stubs: 16-bit code through which a hardware interrupt, an INT call
// or a far call enters the program's C++ code. The stub builds EntryFrame
// (pc/interrupts.h) on a private stack; pc/dos/interrupts.cpp pins that
// layout, so the two change together.
//
// Use the macros at namespace scope, with a numeric literal for the stack
// size, the stack in the same file as its entries, and not in a file that is
// linked as transient code: a stub must stay in memory as long as its vector
// points at it. The stub's symbols are local to the file.
//
// The stub, with interrupts disabled from its first instruction:
//   - far entries first push the flags (the caller's stack carries the
//     return address and these 2 bytes, nothing else);
//   - saves the caller's SS:ESP in code-segment scratch words;
//   - stays on the current stack when SS is the program's segment and SP
//     lies inside the private stack (a nested entry); else switches to the
//     private stack: PC_DOS_REENTRY_MARGIN bytes below pcdos_reentrySp when
//     that lies inside it (entered from a callee of a call-out that runs on
//     a stack of its own, see pc/dos/calls.S), or at its top;
//   - pushes the caller's ESP and SS, then DS ES FS GS and pushal, so that
//     ESP points at the EntryFrame; its esp slot holds the caller's ESP;
//   - loads DS = ES = CS, clears the direction flag and calls
//     handler(frame) with interrupts still disabled (the frame's address
//     pushed, PCDOS_STACK_ARGS);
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

#define PC_DOS_ENTRY(entryName, handler, stackName, prologue, epilogue)                  \
    static void pcdos_call_##entryName(EntryFrame* frame) asm("pcentry_" #entryName "_call") \
        __attribute__((used)) PCDOS_STACK_ARGS;                                           \
    static PCDOS_STACK_ARGS void pcdos_call_##entryName(EntryFrame* frame) { handler(*frame); } \
    __attribute__((unused)) static FarCode pcdos_address_##entryName()                    \
    {                                                                                     \
        uint16_t offset;                                                                  \
        asm("movw $pcentry_" #entryName ", %w0" : "=r"(offset));                           \
        return pcdos::codeAddress(offset);                                                \
    }                                                                                     \
    asm(".pushsection .bss.pcentry_" #entryName "_scratch,\"aw\",@nobits\n"              \
        ".balign 4\n"                                                                     \
        "pcentry_" #entryName "_eax: .skip 4\n"                                           \
        "pcentry_" #entryName "_esp: .skip 4\n"                                           \
        "pcentry_" #entryName "_ss: .skip 2\n"                                            \
        ".popsection\n"                                                                   \
        ".pushsection .text.pcentry_" #entryName ",\"ax\",@progbits\n"                   \
        ".code16\n"                                                                       \
        "pcentry_" #entryName ":\n"                                                       \
        prologue                                                                          \
        "cli\n"                                                                           \
        "movl %eax, %cs:pcentry_" #entryName "_eax\n"                                     \
        "movw %ss, %cs:pcentry_" #entryName "_ss\n"                                       \
        "movl %esp, %cs:pcentry_" #entryName "_esp\n"                                     \
        "movw %cs, %ax\n"                                                                 \
        "cmpw %ax, %cs:pcentry_" #entryName "_ss\n"                                       \
        "jne 1f\n"                                                                        \
        "cmpw $pcstack_" #stackName ", %sp\n"                                             \
        "jbe 1f\n"                                                                        \
        "cmpw $pcstack_" #stackName "_top, %sp\n"                                         \
        "ja 1f\n"                                                                         \
        "movzwl %sp, %esp\n"                                                              \
        "jmp 2f\n"                                                                        \
        "1: movw %ax, %ss\n"                                                              \
        "movl $pcstack_" #stackName "_top, %esp\n"                                        \
        "movw %cs:pcdos_reentrySp, %ax\n"                                                 \
        "cmpw $pcstack_" #stackName ", %ax\n"                                             \
        "jbe 2f\n"                                                                        \
        "cmpw %sp, %ax\n"                                                                 \
        "ja 2f\n"                                                                         \
        "subw $" PC_DOS_STR(PC_DOS_REENTRY_MARGIN) ", %ax\n"                              \
        "movw %ax, %sp\n"                                                                 \
        "2: pushw $0\n"                                                                   \
        "pushw %cs:pcentry_" #entryName "_ss\n"                                           \
        "pushl %cs:pcentry_" #entryName "_esp\n"                                          \
        "movl %cs:pcentry_" #entryName "_eax, %eax\n"                                     \
        "pushw %ds\n"                                                                     \
        "pushw %es\n"                                                                     \
        "pushw %fs\n"                                                                     \
        "pushw %gs\n"                                                                     \
        "pushal\n"                                                                        \
        "movl %cs:pcentry_" #entryName "_esp, %eax\n"                                     \
        "movl %eax, 12(%esp)\n"                                                           \
        "movw %cs, %ax\n"                                                                 \
        "movw %ax, %ds\n"                                                                 \
        "movw %ax, %es\n"                                                                 \
        "cld\n"                                                                           \
        "movl %esp, %eax\n"                                                               \
        "pushl %eax\n"                                                                    \
        "calll pcentry_" #entryName "_call\n"                                             \
        "cli\n"                                                                           \
        "addl $4, %esp\n"                                                                 \
        "popal\n"                                                                         \
        "popw %gs\n"                                                                      \
        "popw %fs\n"                                                                      \
        "popw %es\n"                                                                      \
        "popw %ds\n"                                                                      \
        "lssl (%esp), %esp\n"                                                             \
        epilogue                                                                          \
        ".code16gcc\n"                                                                    \
        ".popsection")

#define PC_INTERRUPT_ENTRY(entryName, handler, stackName) \
    PC_DOS_ENTRY(entryName, handler, stackName, "", "iretw\n")
#define PC_FAR_ENTRY(entryName, handler, stackName) \
    PC_DOS_ENTRY(entryName, handler, stackName, "pushfw\n", "popfw\nlretw\n")
