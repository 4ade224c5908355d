// The body that every entry stub (pc/dos/entry.h) jumps to: the stack
// switch, the EntryFrame, the call of the handler and the return. One copy
// for all entries keeps a resident program small.
#include "pc/dos/entry.h"

    .code16

// Descriptor of an entry, after its stub's jump (PC_DOS_ENTRY).
    .set D_BOTTOM, 0 // lowest address of the private stack
    .set D_TOP, 2    // its top
    .set D_CALL, 4   // the C++ handler (EAX = the frame, PCDOS_REG_ARGS)
    .set D_KIND, 6   // how it returns: PC_DOS_RETURN_IRET or PC_DOS_RETURN_FAR

// The caller's EAX, EBX, SS and ESP and the entry's descriptor until they
// are on the private stack. One set serves every entry: interrupts stay
// disabled from the stub's first instruction until that point.
    .section .bss.pcentry_scratch,"aw",@nobits
    .balign 4
    .globl pcdos_entryEax
pcdos_entryEax: .skip 4
entryEbx:  .skip 4
entryEsp:  .skip 4
entrySs:   .skip 2
entryDesc: .skip 2

// In: interrupts disabled, EAX saved in pcdos_entryEax, AX = the descriptor
// (in the code segment), every other register as the caller had it.
    .section .text.pcentry_body,"ax",@progbits
    .globl pcdos_entry
pcdos_entry:
    movw %ax, %cs:entryDesc
    movl %ebx, %cs:entryEbx
    movw %ax, %bx
    movw %ss, %cs:entrySs
    movl %esp, %cs:entryEsp
    movw %cs, %ax
    cmpw %ax, %cs:entrySs
    jne 1f
    cmpw %cs:D_BOTTOM(%bx), %sp
    jbe 1f
    cmpw %cs:D_TOP(%bx), %sp
    ja 1f
    movzwl %sp, %esp            // nested: stay below the current SP
    jmp 2f
1:  movw %ax, %ss
    movzwl %cs:D_TOP(%bx), %esp
    movw %cs:pcdos_reentrySp, %ax
    cmpw %cs:D_BOTTOM(%bx), %ax
    jbe 2f
    cmpw %sp, %ax
    ja 2f
    subw $PC_DOS_REENTRY_MARGIN, %ax
    movw %ax, %sp
2:  pushw %cs:D_KIND(%bx)
    pushw %cs:entrySs
    pushl %cs:entryEsp
    movl %cs:pcdos_entryEax, %eax
    movl %cs:entryEbx, %ebx
    pushw %ds
    pushw %es
    pushw %fs
    pushw %gs
    pushal
    movl %cs:entryEsp, %eax
    movl %eax, 12(%esp)
    pushw %cs
    popw %ds
    pushw %cs
    popw %es
    cld
    movw entryDesc, %bx
    movzwl D_CALL(%bx), %ebx
    movl %esp, %eax
    calll *%ebx
    cli
    popal
    popw %gs
    popw %fs
    popw %es
    popw %ds
    // Flags and stack are the caller's again after the return; lss keeps
    // the flags of the test.
    testb $PC_DOS_RETURN_FAR, 6(%esp)
    lssl (%esp), %esp
    jnz 3f
    iretw
3:  popfw
    lretw

    .section .note.GNU-stack,"",@progbits
