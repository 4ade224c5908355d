#include "pc/processor.h"

// First code of every DOS program, at 100h: CS = DS = ES = SS = the PSP.
    .code16
    .section .text.start,"ax",@progbits
    .globl _start
_start:
    jmp startup

// Runs once, so it is transient code: only the jump above stays resident.
    .section .transient.text,"ax",@progbits
startup:
    // The processor first, in 8086 code: FLAGS bits 12-15 cannot be cleared
    // on an 8086 or 8088, and cannot be set in real mode on a 286.
    pushfw
    pushfw
    popw %ax
    andw $0x0FFF, %ax
    pushw %ax
    popfw
    pushfw
    popw %bx
    movw $0xF000, %ax
    pushw %ax
    popfw
    pushfw
    popw %cx
    popfw
    andw $0xF000, %bx
    cmpw $0xF000, %bx
    je below386
    testw $0xF000, %cx
    jz below386
    // The stack goes to the top of the memory DOS gave, at most the whole
    // segment: a program whose header asks for less than 64 KiB (a resident
    // one, for LOADHIGH) gets its stack inside its block. The PSP's word at
    // 2 is the segment past that memory.
    movw %cs:2, %ax
    movw %cs, %bx
    subw %bx, %ax
    movw $0xFFFE, %sp
    cmpw $0x1000, %ax
    jae 2f
    shlw $4, %ax
    subw $2, %ax
    movw %ax, %sp
2:
    // The upper half of ESP is undefined under DOS, and the compiler
    // addresses the stack through ESP.
    movzwl %sp, %esp
    cld
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    // Zero BSS: past the end of the file, DOS leaves whatever was there.
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    calll pcdos_start
    // pcdos_start exits through DOS and does not return.
1:  hlt
    jmp 1b

below386:
    movw %cs, %ax
    movw %ax, %ds
    movw $processorRequiredMessage, %dx
    movb $0x09, %ah
    int $0x21
    movb $0x4C, %ah
    movb $PROCESSOR_EXIT_CODE, %al
    int $0x21

    .section .note.GNU-stack,"",@progbits
