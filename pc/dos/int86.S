// INT n through the vector table (BIOS, DOS and INT 33h calls), apart from
// the call-outs that interrupt code makes, so that a resident program that
// calls INT n only before going resident can link it as start-up code. Entered from C++
// with calll (cdecl, 32-bit slots) and left with retl.
    .code16
    .text

#include "pc/dos/callout.inc"

// void pcdos_int86(uint32_t handler, Regs* regs)
// Builds the frame an INT instruction builds (flags, CS, IP), enters the
// handler with interrupts disabled and collects the registers and flags it
// returns.
    .section .text.pcdos_int86,"ax",@progbits
    .globl pcdos_int86
pcdos_int86:
    SAVE_ALL
    movl ARG0(%esp), %edx
    movl ARG1(%esp), %esi
    pushw %cs:pcdos_reentrySp
    pushfw
    pushw %cs
    pushw $1f
    movw %sp, %cs:pcdos_reentrySp
    pushl %edx
    LOAD_REGS withBp=1
    cli
    lretw
1:  pushl %esi
    pushw %ds
    pushw %es
    pushfw
    movzwl %sp, %esp
    movw %cs, %si
    movw %si, %ds
    movl ARG1+12(%esp), %esi
    movw %ax, R_AX(%si)
    movw %bx, R_BX(%si)
    movw %cx, R_CX(%si)
    movw %dx, R_DX(%si)
    movw %di, R_DI(%si)
    movw %bp, R_BP(%si)
    popw R_FLAGS(%si)
    popw R_ES(%si)
    popw R_DS(%si)
    popl %eax
    movw %ax, R_SI(%si)
    popw %cs:pcdos_reentrySp
    RESTORE_ALL
    retl

    .section .note.GNU-stack,"",@progbits
