# The Windows download as a person gets it: CPack makes the zip, which is
# unpacked into WORK (for the tests that run the program from there) and
# looked at: its name, its one folder, and the files in it.
#   cmake -DCPACK=<cpack> -DCONFIG=<CPackConfig.cmake> -DWORK=<folder> -DVERSION=<version>
#     -DLICENSE=<the project's LICENSE> -DOBJDUMP=<objdump> -P check_zip.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/cpack ${WORK}/unpacked)
execute_process(COMMAND ${CPACK} -G ZIP --config ${CONFIG} -B ${WORK}/cpack
                OUTPUT_VARIABLE log ERROR_VARIABLE log RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cpack failed:\n${log}")
endif()
set(name mindpeek-${VERSION}-windows-x86_64)
file(GLOB zips ${WORK}/cpack/*.zip)
if(NOT zips STREQUAL "${WORK}/cpack/${name}.zip")
  message(FATAL_ERROR "expected ${name}.zip, cpack made: ${zips}")
endif()
file(SIZE ${zips} size)
message(STATUS "${name}.zip: ${size} bytes")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zips} WORKING_DIRECTORY ${WORK}/unpacked
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot unpack ${name}.zip")
endif()

set(problems "")
file(GLOB_RECURSE files RELATIVE ${WORK}/unpacked ${WORK}/unpacked/*)
list(SORT files)
set(expected ${name}/LICENSE.txt ${name}/README.txt ${name}/THIRD-PARTY-NOTICES.txt
             ${name}/mindpeek.exe)
if(NOT files STREQUAL expected)
  list(APPEND problems "the zip holds ${files}, not ${expected}")
endif()
set(folder ${WORK}/unpacked/${name})

# The texts: UTF-8 that Notepad recognises (a byte order mark), CR LF lines.
foreach(text README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt)
  if(NOT EXISTS ${folder}/${text})
    continue()
  endif()
  file(READ ${folder}/${text} head LIMIT 3 HEX)
  if(NOT head STREQUAL "efbbbf")
    list(APPEND problems "${text} does not start with a UTF-8 byte order mark")
  endif()
  # As bytes, one "xx " each (CMake's text reading drops CRs).
  file(READ ${folder}/${text} hex HEX)
  string(REGEX REPLACE "(..)" "\\1 " bytes "${hex}")
  string(REPLACE "0d 0a " "" without_crlf "${bytes}")
  string(FIND "${without_crlf}" "0a " bare_lf)
  if(NOT bare_lf EQUAL -1)
    list(APPEND problems "${text} has a line without CR LF")
  endif()
endforeach()

# Each of `needed` somewhere in the text of `file` in the folder.
function(expect_words file)
  if(NOT EXISTS ${folder}/${file})
    return()
  endif()
  file(READ ${folder}/${file} text)
  foreach(needed IN LISTS ARGN)
    string(FIND "${text}" "${needed}" at)
    if(at EQUAL -1)
      list(APPEND problems "${file} does not say \"${needed}\"")
    endif()
  endforeach()
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

# README.txt: in Russian and English, the program's name, its keys, the
# version.
expect_words(README.txt "mindpeek.exe" "Enter" "Escape" "Mindpeek ${VERSION}" "LICENSE.txt"
             "Фокус с чтением мыслей" "выйти" "mind-reading trick" "leave")

# LICENSE.txt is the project's LICENSE, word for word.
if(EXISTS ${folder}/LICENSE.txt)
  file(READ ${folder}/LICENSE.txt packed)
  file(READ ${LICENSE} original)
  string(REPLACE "\r\n" "\n" packed "${packed}")
  string(ASCII 239 187 191 bom)
  if(NOT packed STREQUAL "${bom}${original}")
    list(APPEND problems "LICENSE.txt is not the project's LICENSE")
  endif()
endif()

# The notices of the run time linked into the program: winpthreads' licence
# asks for its notice in every copy.
expect_words(THIRD-PARTY-NOTICES.txt "mingw-w64-libraries/winpthreads/*" "License: expat"
             "The above copyright notice and this permission notice shall be"
             "GCC Runtime Library Exception")

# The program: a Windows program without its debugging symbols.
if(EXISTS ${folder}/mindpeek.exe)
  execute_process(COMMAND ${OBJDUMP} -h ${folder}/mindpeek.exe OUTPUT_VARIABLE sections
                  RESULT_VARIABLE failed)
  if(failed OR NOT sections MATCHES "file format pei-x86-64")
    list(APPEND problems "mindpeek.exe is not a 64-bit Windows program")
  elseif(sections MATCHES "\\.debug_")
    list(APPEND problems "mindpeek.exe carries debugging sections")
  endif()
endif()

if(problems)
  list(JOIN problems "\n  " problems)
  message(FATAL_ERROR "the Windows download:\n  ${problems}")
endif()
message(STATUS "the Windows download as expected: ${folder}")
