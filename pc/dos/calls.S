// Calls out of the program: a saved handler called as an interrupt, a far
// call with registers, and DOS exec (INT n through the vector table is in
// int86.S). Entered from C++ with calll and left with retl. The two that
// interrupt code makes are the C++ functions of pc/interrupts.h, under their
// mangled names, and take their arguments in EAX and EDX (-mregparm=3);
// exec takes them on the stack (cdecl, 32-bit slots).
    .code16
    .text

#include "pc/dos/callout.inc"

// The SP at the innermost call out of the program that has not returned, 0
// when none: a callee may switch to a stack of its own and enable
// interrupts, and an entry stub that then switches to its private stack
// starts below this point when it lies inside that stack (pc/dos/entry.h).
// Each call-out keeps the previous value on its stack and puts it back.
    .section .bss.pcdos_reentrySp,"aw",@nobits
    .balign 2
    .globl pcdos_reentrySp
pcdos_reentrySp: .skip 2

// void callAsInterrupt(FarCode handler): EAX = handler.
    .section .text.pcdos_callOut,"ax",@progbits
    .globl _Z15callAsInterrupt7FarCode
_Z15callAsInterrupt7FarCode:
    SAVE_ALL
    pushw %cs:pcdos_reentrySp
    pushfw
    pushw %cs
    pushw $callOutReturn
    movw %sp, %cs:pcdos_reentrySp
    pushl %eax
    cli
    lretw

// void farCall(FarCode routine, const Regs& regs): EAX = routine, EDX =
// &regs. AX BX CX DX SI DI DS ES from the block; every 32-bit register comes
// back.
    .globl _Z7farCall7FarCodeRK4Regs
_Z7farCall7FarCodeRK4Regs:
    SAVE_ALL
    movw %dx, %si
    pushw %cs:pcdos_reentrySp
    pushw %cs
    pushw $callOutReturn
    movw %sp, %cs:pcdos_reentrySp
    pushl %eax
    LOAD_REGS
    lretw

// Both return here, the previous pcdos_reentrySp on top of the stack.
callOutReturn:
    movzwl %sp, %esp
    popw %cs:pcdos_reentrySp
    RESTORE_ALL
    retl

// uint32_t pcdos_exec(const char* path, const void* parameterBlock)
// INT 21h AX=4B00h. DOS 2 loses every register but CS:IP, so SS:ESP are kept
// in code-segment words (exec runs only from the main line). Returns AX, with
// bit 16 set when DOS reported an error.
    .section .bss.pcdos_exec,"aw",@nobits
    .balign 4
exec_esp: .skip 4
exec_ss:  .skip 2
    .section .text.pcdos_exec,"ax",@progbits
    .globl pcdos_exec
pcdos_exec:
    SAVE_ALL
    movl ARG0(%esp), %edx
    movl ARG1(%esp), %ebx
    pushfw
    movw %ss, %cs:exec_ss
    movl %esp, %cs:exec_esp
    movw $0x4B00, %ax
    int $0x21
    cli
    movw %cs:exec_ss, %ss
    movl %cs:exec_esp, %esp
    movzwl %ax, %eax
    jnc 2f
    orl $0x10000, %eax
2:  popfw                  // the interrupt flag as the caller had it
    cld
    movl %eax, 36(%esp)    // the saved EAX slot, under the four segments: popal returns it
    RESTORE_ALL
    retl

    .section .note.GNU-stack,"",@progbits
