# Draws every picture into an empty folder and compares it byte for byte with the committed
# one; a picture drawn but not committed, or committed but no longer drawn, fails too.
#   cmake -DDRAW=<draw-resources> -DRES=<res folder> -DOUT=<scratch folder> -P CheckDrawnPictures.cmake
foreach(var DRAW RES OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

# The program draws without a display.
set(ENV{QT_QPA_PLATFORM} offscreen)
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
execute_process(COMMAND "${DRAW}" "${OUT}" RESULT_VARIABLE drawResult OUTPUT_QUIET)
if(NOT drawResult EQUAL 0)
  message(FATAL_ERROR "draw-resources failed: ${drawResult}")
endif()

file(GLOB_RECURSE drawn RELATIVE "${OUT}" "${OUT}/*.png")
file(GLOB committed RELATIVE "${RES}" "${RES}/*.png" "${RES}/toolbar/*.png")
list(SORT drawn)
list(SORT committed)
if(NOT drawn STREQUAL committed)
  message(FATAL_ERROR "Drawn and committed pictures differ in name:\n drawn: ${drawn}\n committed: ${committed}")
endif()

set(differing "")
foreach(picture IN LISTS drawn)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUT}/${picture}" "${RES}/${picture}"
                  RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    list(APPEND differing "${picture}")
  endif()
endforeach()
if(differing)
  message(FATAL_ERROR "Drawn pictures differ from the committed ones: ${differing}\n"
                      "Draw them again into res/ (see res/README.md) and commit them.")
endif()
list(LENGTH drawn count)
message(STATUS "${count} pictures match")
