# Run by cpack on the staged tree (a folder per component): drops the sections a stripped
# Debian binary leaves out, as dh_strip does.
file(GLOB_RECURSE binaries "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
list(FILTER binaries INCLUDE REGEX "/bin/[^/]+$|/lib/.+\\.so$")
if(NOT binaries)
  message(FATAL_ERROR "no binary to strip in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(binary IN LISTS binaries)
  execute_process(COMMAND strip --remove-section=.comment --remove-section=.note ${binary}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot strip ${binary}")
  endif()
endforeach()
