# Linking of DOS executables: ld with a per-program script generated from
# pc/dos/program.ld, objcopy to a flat image, mzwrap into bin/<EXE>.EXE.
#   dos_link(target EXE_NAME STARTUP_LIST [RESIDENT])
# STARTUP_LIST names source files whose code, constants and data are needed
# only before a resident program goes resident: they are linked after the
# static data, which the program keeps, so that DOS gets them back. A
# RESIDENT program's header asks only for what its start-up needs
# (SUITE_DOS_ARGUMENTS for the command line and environment), so that
# LOADHIGH finds an upper memory block for it.

set(SUITE_MZWRAP "" CACHE FILEPATH "the host's mzwrap tool")
set(SUITE_DOS_STACK 8192 CACHE STRING "bytes of stack every DOS program keeps below FFFFh")
set(SUITE_DOS_ARGUMENTS 4096 CACHE STRING "bytes a resident program asks for its command line and environment")
add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# For size (in 16-bit code every 32-bit operation and address costs a prefix
# byte): arguments in registers, small structures (FarPtr, FarCode) returned
# in registers, no stack realignment, no frame pointer, static data aligned
# as the types need and no more (not arrays to 32 bytes), and inlining only
# where it makes the code smaller. Each .S routine says how it takes its
# arguments (PCDOS_STACK_ARGS or PCDOS_REG_ARGS, pc/dos/inline.h); none
# returns a structure.
add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-mregparm=3;-freg-struct-return;-mpreferred-stack-boundary=2;-fomit-frame-pointer;-malign-data=abi;-finline-limit=4>")

if(NOT SUITE_MZWRAP)
  message(FATAL_ERROR "the DOS build needs -DSUITE_MZWRAP=<path of the host's mzwrap>")
endif()

function(dos_link target exe startup)
  set(compact "")
  if(ARGN STREQUAL "RESIDENT")
    set(compact --compact ${SUITE_DOS_ARGUMENTS})
  endif()
  set(patterns "")
  set(DOS_STARTUP_INPUT "")
  set(DOS_STARTUP_DATA "")
  foreach(source IN LISTS startup)
    get_filename_component(base ${source} NAME)
    # CMake names an object after its source; in an archive it is a member.
    foreach(file */${base}${CMAKE_CXX_OUTPUT_EXTENSION} *:${base}${CMAKE_CXX_OUTPUT_EXTENSION})
      string(APPEND patterns " ${file}")
      string(APPEND DOS_STARTUP_INPUT "\n        ${file}(.text .text.* .rodata .rodata.*)")
      string(APPEND DOS_STARTUP_DATA "\n        ${file}(.data .data.* .bss .bss.* COMMON)")
    endforeach()
  endforeach()
  if(patterns)
    set(DOS_RESIDENT_FILES "EXCLUDE_FILE(${patterns}) *")
  else()
    set(DOS_RESIDENT_FILES "*")
  endif()
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.ld)
  configure_file(${PROJECT_SOURCE_DIR}/pc/dos/program.ld ${script} @ONLY)

  set(elf $<TARGET_FILE:${target}>)
  set(flat ${CMAKE_CURRENT_BINARY_DIR}/${target}.bin)
  set_target_properties(${target} PROPERTIES SUFFIX .elf LINK_DEPENDS ${script})
  target_link_options(${target} PRIVATE -T ${script} --gc-sections --no-warn-rwx-segments
    --defsym=__stack_reserve=${SUITE_DOS_STACK} -Map=${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} -O binary ${elf} ${flat}
    COMMAND ${SUITE_MZWRAP} ${flat} ${SUITE_DOS_BIN}/${exe}.EXE --elf ${elf} --stack ${SUITE_DOS_STACK} ${compact}
    VERBATIM)
endfunction()
