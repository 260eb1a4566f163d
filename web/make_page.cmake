# Writes the site's page: web/index.html with the back end's face chooser
# written into its head, where it runs before anything else has loaded, and
# the program's script at its end, so that the page is the only script to
# fetch; with the size and SHA-256 of the program's code, which the page checks
# before it runs it; and with the wording of the page's own texts (its TEXTS,
# in English) in every other language of the program's catalogue (CATALOGUE,
# po/'s catalogue.json), of which the page speaks the browser's.
#   cmake -DPAGE=... -DFACE_JS=... -DPROGRAM_JS=... -DWASM=... -DCATALOGUE=... -DOUTPUT=...
#         -P make_page.cmake
file(READ ${FACE_JS} MINDPEEK_FACE_JS)
file(READ ${PROGRAM_JS} MINDPEEK_PROGRAM_JS)
file(SIZE ${WASM} MINDPEEK_WASM_BYTES)
file(SHA256 ${WASM} MINDPEEK_WASM_SHA256)
file(READ ${PAGE} page)

# The page's texts: "    key: "English",", one a line, between "var TEXTS = {"
# and "  };". A text the catalogue lacks stays English in that language (the
# unit test page_texts_test names it).
string(REGEX MATCH "var TEXTS = {\n([^}]*)\n  };" texts "${page}")
if(NOT texts)
  message(FATAL_ERROR "${PAGE} has no TEXTS table")
endif()
string(REPLACE "\n" ";" texts "${CMAKE_MATCH_1}")
file(READ ${CATALOGUE} catalogue)
string(JSON languages LENGTH "${catalogue}")
set(MINDPEEK_TRANSLATIONS "{")
# English, the texts' own, needs no wording.
if(languages GREATER 0)
  math(EXPR last "${languages} - 1")
  foreach(index RANGE ${last})
    string(JSON code MEMBER "${catalogue}" ${index})
    set(wording "")
    foreach(line IN LISTS texts)
      if(NOT line MATCHES "^    ([A-Za-z]+): \"([^\"\\]*)\",$")
        message(FATAL_ERROR "${PAGE}: a line of TEXTS that is not 'key: \"text\",': ${line}")
      endif()
      set(key ${CMAKE_MATCH_1})
      string(JSON translation ERROR_VARIABLE missing GET "${catalogue}" ${code} "${CMAKE_MATCH_2}")
      if(missing)
        continue()
      endif()
      # As a string of the page's script.
      string(REPLACE "\\" "\\\\" translation "${translation}")
      string(REPLACE "\"" "\\\"" translation "${translation}")
      string(REPLACE "\n" "\\n" translation "${translation}")
      if(NOT wording STREQUAL "")
        string(APPEND wording ", ")
      endif()
      string(APPEND wording "${key}: \"${translation}\"")
    endforeach()
    if(index GREATER 0)
      string(APPEND MINDPEEK_TRANSLATIONS ", ")
    endif()
    string(APPEND MINDPEEK_TRANSLATIONS "\"${code}\": {${wording}}")
  endforeach()
endif()
string(APPEND MINDPEEK_TRANSLATIONS "}")

# Either would end the script element early, or open a comment in it, and the
# page would run half a program.
foreach(script MINDPEEK_FACE_JS MINDPEEK_PROGRAM_JS MINDPEEK_TRANSLATIONS)
  string(TOLOWER "${${script}}" lower)
  foreach(breaker "</script" "<!--")
    string(FIND "${lower}" "${breaker}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${script} holds \"${breaker}\": it cannot be written into the page")
    endif()
  endforeach()
endforeach()
# Byte for byte as the page is written, its end included (configure_file
# would end it with a newline, which a browser moves into the body).
string(CONFIGURE "${page}" page @ONLY)
file(WRITE ${OUTPUT} "${page}")
