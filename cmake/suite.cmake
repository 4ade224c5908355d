# Helpers that build one piece of the suite for the target being configured.
#   suite_library(name SOURCES ... [STARTUP ...] [DEPS ...])  -> library ts_<name>
#   suite_program(name EXE [RESIDENT] SOURCES ... [STARTUP ...] [DEPS ...])
#                                  -> DOS: bin/<EXE>.EXE; host: library ts_<name>
#   suite_program_variant(name EXE PROGRAM program SOURCES ...)
#                                  -> DOS: bin/<EXE>.EXE, the program rebuilt
# Host libraries of the suite are named ts_* so that the simulated PC can
# gather their static data into one image per program instance.
#
# STARTUP names the sources (also listed in SOURCES) whose code and data a
# resident program needs only before it goes resident. A module split in two
# keeps its resident half in <module>.cpp and its start-up half in
# <module>_setup.cpp. A RESIDENT program links its own STARTUP files and those
# of every library it depends on after its static data (see
# pc/dos/program.ld), so that DOS gets them back at the resident exit.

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
  cmake_parse_arguments(A "" "" "SOURCES;STARTUP;DEPS" ${ARGN})
  add_library(ts_${name} STATIC ${A_SOURCES})
  set_property(TARGET ts_${name} PROPERTY SUITE_STARTUP "${A_STARTUP}")
  if(A_DEPS)
    target_link_libraries(ts_${name} PUBLIC ${A_DEPS})
  endif()
endfunction()

# The STARTUP files of the libraries in deps and of everything they depend on.
function(suite_collect_startup out)
  set(files "")
  set(seen "")
  set(pending ${ARGN})
  while(pending)
    list(POP_FRONT pending lib)
    if(NOT TARGET ${lib} OR lib IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${lib})
    get_property(own TARGET ${lib} PROPERTY SUITE_STARTUP)
    list(APPEND files ${own})
    get_property(type TARGET ${lib} PROPERTY TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_property(deps TARGET ${lib} PROPERTY INTERFACE_LINK_LIBRARIES)
    else()
      get_property(deps TARGET ${lib} PROPERTY LINK_LIBRARIES)
    endif()
    list(APPEND pending ${deps})
  endwhile()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

function(suite_program name exe)
  cmake_parse_arguments(A "RESIDENT" "" "SOURCES;STARTUP;DEPS" ${ARGN})
  if(SUITE_TARGET STREQUAL "dos")
    add_executable(${name} ${A_SOURCES})
    target_link_libraries(${name} PRIVATE ${A_DEPS} ts_pc)
    set(startup "")
    if(A_RESIDENT)
      suite_collect_startup(startup ${A_DEPS} ts_pc)
      list(PREPEND startup ${A_STARTUP})
    endif()
    if(A_RESIDENT)
      dos_link(${name} ${exe} "${startup}" RESIDENT)
    else()
      dos_link(${name} ${exe} "${startup}")
    endif()
    # Which target builds bin/<EXE>.EXE, for the distribution (dist/).
    set_property(GLOBAL PROPERTY SUITE_DOS_TARGET_${exe} ${name})
    # What suite_program_variant builds again.
    set(sources "")
    foreach(source IN LISTS A_SOURCES)
      get_filename_component(path ${source} ABSOLUTE)
      list(APPEND sources ${path})
    endforeach()
    set_property(GLOBAL PROPERTY SUITE_PROGRAM_SOURCES_${name} ${sources})
    set_property(GLOBAL PROPERTY SUITE_PROGRAM_DEPS_${name} ${A_DEPS})
  else()
    suite_library(${name} SOURCES ${A_SOURCES} STARTUP ${A_STARTUP} DEPS ${A_DEPS})
  endif()
endfunction()

# A second DOS executable of a program that is not resident: the program's
# own sources and libraries, compiled and linked as for the program, with
# SOURCES besides. A timing aid this way fills a seam of pc/ (its
# definitions keep the product's empty ones out of the link) and times the
# code that ships. Call it after the program's own folder.
function(suite_program_variant name exe)
  cmake_parse_arguments(A "" "PROGRAM" "SOURCES" ${ARGN})
  get_property(sources GLOBAL PROPERTY SUITE_PROGRAM_SOURCES_${A_PROGRAM})
  get_property(deps GLOBAL PROPERTY SUITE_PROGRAM_DEPS_${A_PROGRAM})
  if(NOT sources)
    message(FATAL_ERROR "suite_program_variant: no DOS program ${A_PROGRAM} defined before ${name}")
  endif()
  suite_program(${name} ${exe} SOURCES ${A_SOURCES} ${sources} DEPS ${deps})
endfunction()
