// First code of every DOS program, at 100h: CS = DS = ES = SS = the PSP.
    .code16
    .section .text.start,"ax",@progbits
    .globl _start
_start:
    jmp startup

// Runs once, so it is transient code: only the jump above stays resident.
    .section .transient.text,"ax",@progbits
startup:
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

    .section .note.GNU-stack,"",@progbits
