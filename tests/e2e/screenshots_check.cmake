# Runs the screenshots' round and checks what it wrote: three screens, each
# unlike the one before (a click that misses its picture leaves the reveal
# the table again).
#   cmake -DTOOL=mindpeek_screenshots -DARGS="--dpi;192;--screen;WxH" -DFOLDER=DIR
#         -P screenshots_check.cmake
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
execute_process(COMMAND ${TOOL} ${ARGS} ${FOLDER} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "mindpeek_screenshots ${ARGS} ended with ${status}")
endif()
set(before "")
foreach(screen intro table reveal)
  if(NOT EXISTS ${FOLDER}/${screen}.png)
    message(FATAL_ERROR "no ${screen}.png")
  endif()
  file(SHA256 ${FOLDER}/${screen}.png digest)
  if(digest STREQUAL before)
    message(FATAL_ERROR "${screen}.png shows the screen before it again")
  endif()
  set(before ${digest})
endforeach()
