/* Layout of a DOS program in its one segment (template for cmake/dos.cmake):
   PSP | resident code | constants | data | zeroed data | transient code and
   data | stack. Everything below __static_data_end stays when the program
   goes resident; the transient objects' code, constants and data after it
   are given back. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)
EXTERN(_start)

SECTIONS
{
    . = 0x100;
    /* An inline function that was not inlined is one COMDAT group per
       object, and the linker keeps the first copy it meets, perhaps one from
       a transient object: grouped sections stay resident whatever their file. */
    .text : {
        KEEP(*(.text.start))
        INPUT_SECTION_FLAGS(SHF_GROUP) *(.text .text.*)
        @DOS_RESIDENT_FILES@(.text .text.*)
    }
    .rodata : {
        INPUT_SECTION_FLAGS(SHF_GROUP) *(.rodata .rodata.*)
        @DOS_RESIDENT_FILES@(.rodata .rodata.*)
    }
    .data : {
        . = ALIGN(4);
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array .ctors))
        __init_array_end = .;
        INPUT_SECTION_FLAGS(SHF_GROUP) *(.data .data.*)
        @DOS_RESIDENT_FILES@(.data .data.*)
    }
    .bss : {
        . = ALIGN(4);
        __bss_start = .;
        INPUT_SECTION_FLAGS(SHF_GROUP) *(.bss .bss.*)
        @DOS_RESIDENT_FILES@(.bss .bss.* COMMON)
        . = ALIGN(2);
        __bss_end = .;
    }
    __static_data_end = .;
    /* The transient objects' data follow their code: the image holds their
       zeroed data as zeros, so start-up needs to clear nothing here. */
    .transient : {
        *(.transient.text)
        @DOS_STARTUP_INPUT@
        . = ALIGN(4);
        @DOS_STARTUP_DATA@
    }
    _end = .;
    ASSERT(_end + __stack_reserve <= 0x10000, "the program and its stack no longer fit the 64 KiB segment")

    /DISCARD/ : {
        *(.eh_frame .eh_frame_hdr .comment .note .note.* .fini_array .fini_array.* .dtors .gnu.build.attributes)
    }
}
