# Writes the site's page: web/index.html with the back end's face chooser
# written into its head, where it runs before anything else has loaded, and
# the program's script at its end, so that the page is the only script to
# fetch; with the size and SHA-256 of the program's code, which the page checks
# before it runs it.
#   cmake -DPAGE=... -DFACE_JS=... -DPROGRAM_JS=... -DWASM=... -DOUTPUT=... -P make_page.cmake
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
file(SIZE ${WASM} MINDPEEK_WASM_BYTES)
file(SHA256 ${WASM} MINDPEEK_WASM_SHA256)
# Byte for byte as the page is written, its end included (configure_file
# would end it with a newline, which a browser moves into the body).
file(READ ${PAGE} page)
string(CONFIGURE "${page}" page @ONLY)
file(WRITE ${OUTPUT} "${page}")
