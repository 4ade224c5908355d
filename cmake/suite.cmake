# Helpers that build one piece of the suite for the target being configured.
#   suite_library(name SOURCES ... [DEPS ...])      -> library ts_<name>
#   suite_program(name EXE SOURCES ... [DEPS ...])  -> DOS: bin/<EXE>.EXE; host: library ts_<name>
# Host libraries of the suite are named ts_* so that the simulated PC can
# gather their static data into one image per program instance.

include_directories(${PROJECT_SOURCE_DIR})

if(SUITE_TARGET STREQUAL "dos")
  add_compile_definitions(PC_TARGET_DOS=1)
  set(SUITE_DOS_BIN ${CMAKE_BINARY_DIR}/bin)
  file(MAKE_DIRECTORY ${SUITE_DOS_BIN})
  include(${CMAKE_CURRENT_LIST_DIR}/dos.cmake)
else()
  add_compile_definitions(PC_TARGET_SIM=1)
  add_compile_options(-Wall -Wextra -Wno-unused-parameter)
  option(SUITE_SANITIZE "build the host target with ASan and UBSan" OFF)
  if(SUITE_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
  endif()
endif()

function(suite_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(ts_${name} STATIC ${A_SOURCES})
  if(A_DEPS)
    target_link_libraries(ts_${name} PUBLIC ${A_DEPS})
  endif()
endfunction()

# Objects that a resident program needs only before it goes resident are
# linked after its static data (see pc/dos/program.ld); TRANSIENT lists them.
function(suite_program name exe)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;TRANSIENT" ${ARGN})
  if(SUITE_TARGET STREQUAL "dos")
    add_executable(${name} ${A_SOURCES})
    target_link_libraries(${name} PRIVATE ${A_DEPS} ts_pc)
    dos_link(${name} ${exe} "${A_TRANSIENT}")
  else()
    suite_library(${name} SOURCES ${A_SOURCES} DEPS ${A_DEPS})
  endif()
endfunction()
