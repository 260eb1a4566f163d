# Writes the icon resources of the Windows program: the icon group and its
# images, written out as raw RT_GROUP_ICON and RT_ICON resources so the image
# ids are ours (windres's ICON statement numbers images from 1).
#
#   cmake -DICON=<file.ico or empty> -DGROUP=<id> -DFIRST_IMAGE=<id> -DOUTPUT=<file.rc>
#     -P win32_icon_rc.cmake
#
# Without an ICON file it writes the program's blank icon: 32 x 32, 16 colours
# with the standard palette, colour index 0 and the mask set everywhere.

# Little-endian hex of `value` in `bytes` bytes.
function(le_hex out value bytes)
  set(hex "")
  foreach(i RANGE 1 ${bytes})
    math(EXPR byte "${value} & 255")
    math(EXPR value "${value} >> 8")
    math(EXPR byte "${byte}" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${byte}" 2 -1 byte)
    string(LENGTH "${byte}" length)
    if(length LESS 2)
      set(byte "0${byte}")
    endif()
    string(APPEND hex "${byte}")
  endforeach()
  set(${out} "${hex}" PARENT_SCOPE)
endfunction()

# The unsigned little-endian number of `bytes` bytes at byte `offset` of `hex`.
function(le_number out hex offset bytes)
  set(value 0)
  math(EXPR last "${bytes} - 1")
  foreach(i RANGE ${last} 0 -1)
    math(EXPR at "(${offset} + ${i}) * 2")
    string(SUBSTRING "${hex}" ${at} 2 byte)
    math(EXPR value "(${value} << 8) | 0x${byte}")
  endforeach()
  set(${out} ${value} PARENT_SCOPE)
endfunction()

function(blank_icon out)
  # BITMAPINFOHEADER: the height counts the colour rows and the mask rows.
  set(image "")
  foreach(field 40:4 32:4 64:4 1:2 4:2 0:4 640:4 0:4 0:4 0:4 0:4)
    string(REPLACE ":" ";" field "${field}")
    list(GET field 0 value)
    list(GET field 1 size)
    le_hex(hex ${value} ${size})
    string(APPEND image "${hex}")
  endforeach()
  # The standard 16-colour palette, as blue, green, red, 0.
  string(APPEND image
    "00000000" "00008000" "00800000" "00808000" "80000000" "80008000" "80800000" "c0c0c000"
    "80808000" "0000ff00" "00ff0000" "00ffff00" "ff000000" "ff00ff00" "ffff0000" "ffffff00")
  string(REPEAT "00" 512 colours)  # 32 rows of 16 bytes, all colour index 0
  string(REPEAT "ff" 128 mask)     # 32 rows of 4 bytes, every pixel transparent
  string(APPEND image "${colours}${mask}")
  string(LENGTH "${image}" length)
  math(EXPR size "${length} / 2")
  le_hex(size_hex ${size} 4)
  # ICONDIR, then one ICONDIRENTRY: 32 x 32, 16 colours, 1 plane, 4 bits,
  # the image right after the 22 bytes of directory.
  set(${out} "000001000100" "20201000" "01000400" "${size_hex}" "16000000" "${image}" PARENT_SCOPE)
endfunction()

# `hex` as a list of 16-bit words for a resource script (0x1234).
function(rc_words out hex)
  string(LENGTH "${hex}" length)
  math(EXPR odd "${length} % 4")
  if(NOT odd EQUAL 0)
    message(FATAL_ERROR "icon data of an odd number of bytes")
  endif()
  set(words "")
  math(EXPR last "${length} - 4")
  foreach(at RANGE 0 ${last} 4)
    string(SUBSTRING "${hex}" ${at} 2 low)
    math(EXPR at_high "${at} + 2")
    string(SUBSTRING "${hex}" ${at_high} 2 high)
    list(APPEND words "0x${high}${low}")
  endforeach()
  set(${out} "${words}" PARENT_SCOPE)
endfunction()

# A raw data block of `words`, eight to a line.
function(rc_block out words)
  set(text "BEGIN\n")
  set(column 0)
  list(LENGTH words count)
  set(index 0)
  foreach(word IN LISTS words)
    math(EXPR index "${index} + 1")
    if(column EQUAL 0)
      string(APPEND text "  ")
    endif()
    string(APPEND text "${word}")
    math(EXPR column "(${column} + 1) % 8")
    if(index LESS count)
      string(APPEND text ",")
    endif()
    if(column EQUAL 0 OR index EQUAL count)
      string(APPEND text "\n")
    else()
      string(APPEND text " ")
    endif()
  endforeach()
  set(${out} "${text}END\n" PARENT_SCOPE)
endfunction()

if(ICON)
  file(READ "${ICON}" ico HEX)
  get_filename_component(source "${ICON}" NAME)
else()
  blank_icon(ico)
  string(REPLACE ";" "" ico "${ico}")
  set(source "the blank icon")
endif()
string(TOLOWER "${ico}" ico)

le_number(reserved "${ico}" 0 2)
le_number(type "${ico}" 2 2)
le_number(count "${ico}" 4 2)
if(NOT reserved EQUAL 0 OR NOT type EQUAL 1 OR count LESS 1)
  message(FATAL_ERROR "${source} is not an icon file")
endif()

# RT_GROUP_ICON: GRPICONDIR, then per image its ICONDIRENTRY with the image's
# resource id in place of its file offset.
le_hex(hex ${count} 2)
rc_words(group_words "00000100${hex}")
set(images "")
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last})
  math(EXPR entry "6 + ${i} * 16")
  math(EXPR at "${entry} * 2")
  string(SUBSTRING "${ico}" ${at} 24 fields)  # width to byte count, 12 bytes
  le_number(size "${ico}" "${entry} + 8" 4)
  le_number(offset "${ico}" "${entry} + 12" 4)
  if(i EQUAL 0)
    set(id "${FIRST_IMAGE}")
  else()
    set(id "(${FIRST_IMAGE} + ${i})")
  endif()
  rc_words(words "${fields}")
  list(APPEND group_words ${words} "${id}")
  math(EXPR at "${offset} * 2")
  math(EXPR length "${size} * 2")
  string(SUBSTRING "${ico}" ${at} ${length} image)
  string(LENGTH "${image}" got)
  if(NOT got EQUAL length)
    message(FATAL_ERROR "${source}: image ${i} runs past the end of the file")
  endif()
  rc_words(words "${image}")
  rc_block(block "${words}")
  string(APPEND images "${id} 3 // RT_ICON\n${block}\n")
endforeach()
rc_block(group_block "${group_words}")

file(WRITE "${OUTPUT}.tmp"
  "// Generated by win32_icon_rc.cmake from ${source}; do not edit.\n\n"
  "${GROUP} 14 // RT_GROUP_ICON\n${group_block}\n${images}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
