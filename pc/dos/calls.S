// Calls out of the program: INT n through the vector table, a saved handler
// called as an interrupt, a far call with registers, and DOS exec. Entered
// from C++ with calll (cdecl, 32-bit slots) and left with retl.
    .code16
    .text

// Register block offsets (struct Regs in pc/interrupts.h).
    .set R_AX, 0
    .set R_BX, 2
    .set R_CX, 4
    .set R_DX, 6
    .set R_SI, 8
    .set R_DI, 10
    .set R_BP, 12
    .set R_DS, 14
    .set R_ES, 16
    .set R_FLAGS, 18

// Everything the caller had: pushal and the four data segments (40 bytes),
// so the first argument is at 44(%esp).
    .macro SAVE_ALL
    pushal
    pushw %ds
    pushw %es
    pushw %fs
    pushw %gs
    .endm
    .macro RESTORE_ALL
    popw %gs
    popw %fs
    popw %es
    popw %ds
    popal
    .endm
    .set ARG0, 44
    .set ARG1, 48

// The SP at the innermost call out of the program that has not returned, 0
// when none: a callee may switch to a stack of its own and enable
// interrupts, and an entry stub that then switches to its private stack
// starts below this point when it lies inside that stack (pc/dos/entry.h).
// Each call-out keeps the previous value on its stack and puts it back.
    .section .bss.pcdos_reentrySp,"aw",@nobits
    .balign 2
    .globl pcdos_reentrySp
pcdos_reentrySp: .skip 2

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
    pushw R_DS(%si)
    movw R_ES(%si), %es
    movw R_AX(%si), %ax
    movw R_BX(%si), %bx
    movw R_CX(%si), %cx
    movw R_DX(%si), %dx
    movw R_DI(%si), %di
    movw R_BP(%si), %bp
    movw R_SI(%si), %si
    popw %ds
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

// void pcdos_callAsInterrupt(uint32_t handler)
    .section .text.pcdos_callAsInterrupt,"ax",@progbits
    .globl pcdos_callAsInterrupt
pcdos_callAsInterrupt:
    SAVE_ALL
    movl ARG0(%esp), %edx
    pushw %cs:pcdos_reentrySp
    pushfw
    pushw %cs
    pushw $1f
    movw %sp, %cs:pcdos_reentrySp
    pushl %edx
    cli
    lretw
1:  movzwl %sp, %esp
    popw %cs:pcdos_reentrySp
    RESTORE_ALL
    retl

// void pcdos_farCall(uint32_t routine, const Regs* regs)
// AX BX CX DX SI DI DS ES from the block; every 32-bit register comes back.
    .section .text.pcdos_farCall,"ax",@progbits
    .globl pcdos_farCall
pcdos_farCall:
    SAVE_ALL
    movl ARG0(%esp), %edx
    movl ARG1(%esp), %esi
    pushw %cs:pcdos_reentrySp
    pushw %cs
    pushw $1f
    movw %sp, %cs:pcdos_reentrySp
    pushl %edx
    pushw R_DS(%si)
    movw R_ES(%si), %es
    movw R_AX(%si), %ax
    movw R_BX(%si), %bx
    movw R_CX(%si), %cx
    movw R_DX(%si), %dx
    movw R_DI(%si), %di
    movw R_SI(%si), %si
    popw %ds
    lretw
1:  movzwl %sp, %esp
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
