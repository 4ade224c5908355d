# Build step of the distribution (cmake -P): fills DIST with the product
# executables found in BIN and the text files of TEXTS in CR LF, then makes
# the floppy image IMAGE of it with mtools.
file(REMOVE_RECURSE ${DIST})
file(MAKE_DIRECTORY ${DIST})

set(files "")
foreach(exe IN LISTS PROGRAMS)
  if(EXISTS ${BIN}/${exe}.EXE)
    file(COPY ${BIN}/${exe}.EXE DESTINATION ${DIST})
    list(APPEND files ${DIST}/${exe}.EXE)
  else()
    message(STATUS "dist: ${exe}.EXE is not built; left out")
  endif()
endforeach()

# DOS text files: CR LF line ends whatever the checkout has.
foreach(text install.bat readme.txt)
  file(READ ${TEXTS}/${text} content)
  string(REPLACE "\r\n" "\n" content "${content}")
  string(REPLACE "\n" "\r\n" content "${content}")
  string(TOUPPER ${text} name)
  file(WRITE ${DIST}/${name} "${content}")
  list(APPEND files ${DIST}/${name})
endforeach()

if(NOT MFORMAT OR NOT MCOPY)
  message(WARNING "dist: mtools (mformat, mcopy) not found, no floppy image; scripts/install-deps installs them")
  return()
endif()
file(REMOVE ${IMAGE})
set(ENV{MTOOLS_SKIP_CHECK} 1)
execute_process(COMMAND ${MFORMAT} -i ${IMAGE} -C -f 1440 -v TOUCHSUITE -N 54530001 ::
  RESULT_VARIABLE formatted)
if(NOT formatted EQUAL 0)
  message(FATAL_ERROR "dist: mformat could not make ${IMAGE}")
endif()
execute_process(COMMAND ${MCOPY} -i ${IMAGE} -o ${files} ::/ RESULT_VARIABLE copied)
if(NOT copied EQUAL 0)
  file(REMOVE ${IMAGE})
  message(FATAL_ERROR "dist: mcopy could not put the distribution on ${IMAGE} (does it fit 1.44 MB?)")
endif()
