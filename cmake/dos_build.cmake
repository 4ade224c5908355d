# The DOS build: the same source tree configured again as a second project
# with the 16-bit toolchain. Its executables land in ${SUITE_DOS_BIN_DIR}.
include(ExternalProject)

set(SUITE_DOS_BINARY_DIR ${CMAKE_BINARY_DIR}/dos)
set(SUITE_DOS_BIN_DIR ${SUITE_DOS_BINARY_DIR}/bin)

ExternalProject_Add(dos_build
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${SUITE_DOS_BINARY_DIR}
  CMAKE_ARGS
    -DSUITE_TARGET=dos
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/dos-toolchain.cmake
    -DSUITE_MZWRAP=$<TARGET_FILE:mzwrap>
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  DEPENDS mzwrap)
