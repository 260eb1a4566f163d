# Writes the character list that the browser's copy of its face is cut to
# (fonttools' --unicodes-file: one range a line) from kTextCharacters in
# screen_text.h, the one home of the screens' characters:
#   cmake -DOUTPUT=<build>/face/face_characters.txt -P forms/fonts/face_characters.cmake
# The browser's build runs it into its build folder before it cuts the face.
set(home ${CMAKE_CURRENT_LIST_DIR}/screen_text.h)
file(STRINGS ${home} ranges ENCODING UTF-8 REGEX "^ *\\{0x[0-9A-Fa-f]+, 0x[0-9A-Fa-f]+, \"[^\"]*\"\\},$")
if(NOT ranges)
  message(FATAL_ERROR "${home} lists no kTextCharacters")
endif()
set(text "# The characters of the page's own copy of DejaVu Sans Mono: every character\n")
string(APPEND text "# the screens draw. One range a line, as fonttools' subsetter reads them.\n")
string(APPEND text "# Written from forms/fonts/screen_text.h by forms/fonts/face_characters.cmake.\n")
foreach(range IN LISTS ranges)
  string(REGEX REPLACE "^ *\\{0x([0-9A-Fa-f]+), 0x([0-9A-Fa-f]+), \"([^\"]*)\"\\},$"
         "\\1;\\2;\\3" fields "${range}")
  list(GET fields 0 first)
  list(GET fields 1 last)
  list(GET fields 2 what)
  string(TOUPPER "${first}" first)
  string(TOUPPER "${last}" last)
  if(first STREQUAL last)
    set(line "U+${first}")
  else()
    set(line "U+${first}-${last}")
  endif()
  string(LENGTH "${line}" length)
  math(EXPR pad "13 - ${length}")
  string(REPEAT " " ${pad} spaces)
  string(APPEND text "${line}${spaces}# ${what}\n")
endforeach()
file(WRITE ${OUTPUT} "${text}")
