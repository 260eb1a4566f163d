# Writes the site's page: web/index.html with the back end's face chooser
# written into its head, where it runs before anything else has loaded, and
# the program's script at its end, so that the page is the only script to
# fetch.
#   cmake -DPAGE=... -DFACE_JS=... -DPROGRAM_JS=... -DOUTPUT=... -P make_page.cmake
file(READ ${FACE_JS} MINDPEEK_FACE_JS)
file(READ ${PROGRAM_JS} MINDPEEK_PROGRAM_JS)
# Either would end the script element early, or open a comment in it, and the
# page would run half a program.
foreach(script MINDPEEK_FACE_JS MINDPEEK_PROGRAM_JS)
  string(TOLOWER "${${script}}" lower)
  foreach(breaker "</script" "<!--")
    string(FIND "${lower}" "${breaker}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${script} holds \"${breaker}\": it cannot be written into the page")
    endif()
  endforeach()
endforeach()
configure_file(${PAGE} ${OUTPUT} @ONLY)
