# The DOS target: the host gcc in 16-bit mode, no C library, linked by ld
# into a flat image at 100h (see cmake/dos.cmake and pc/dos/program.ld.in).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)

find_program(DOS_GCC NAMES gcc REQUIRED)
find_program(DOS_GXX NAMES g++ REQUIRED)
find_program(CMAKE_LINKER NAMES ld REQUIRED)
find_program(CMAKE_OBJCOPY NAMES objcopy REQUIRED)
set(CMAKE_C_COMPILER ${DOS_GCC})
set(CMAKE_CXX_COMPILER ${DOS_GXX})
set(CMAKE_ASM_COMPILER ${DOS_GCC})

# Nothing can be linked before the suite's own start-up code exists.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# -Oz: the smallest code (the resident driver has a size ceiling).
# -march=i386: DOSBox has no CMOV. -fno-delete-null-pointer-checks: offset 0
# is the PSP, not a null pointer to trap on.
set(DOS_COMMON_FLAGS "-m16 -march=i386 -Oz -ffreestanding -fno-pie -fno-stack-protector \
-fno-asynchronous-unwind-tables -fno-delete-null-pointer-checks -nostdlib \
-ffunction-sections -fdata-sections")
set(CMAKE_C_FLAGS_INIT "${DOS_COMMON_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${DOS_COMMON_FLAGS} -fno-exceptions -fno-rtti \
-fno-threadsafe-statics -fno-use-cxa-atexit")
set(CMAKE_ASM_FLAGS_INIT "-m16 -march=i386")

# Libraries may depend on each other in any order: one group.
set(CMAKE_CXX_LINK_EXECUTABLE
    "<CMAKE_LINKER> -m elf_i386 <LINK_FLAGS> -o <TARGET> <OBJECTS> --start-group <LINK_LIBRARIES> --end-group")
set(CMAKE_C_LINK_EXECUTABLE "${CMAKE_CXX_LINK_EXECUTABLE}")
set(CMAKE_CXX_EXTENSIONS OFF)
