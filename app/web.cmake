# The browser build: the program as mindpeek.wasm and its script, put in one
# folder with the hand-written page (which the script is written into), its
# own face, the pictures as GIF files, the installed app's manifest and icons,
# and the service worker that keeps the whole site for offline use: ready for
# any static web server.
set(MINDPEEK_SITE_DIR ${CMAKE_BINARY_DIR}/site)
set(web_source ${PROJECT_SOURCE_DIR}/web)
set(program_dir ${CMAKE_BINARY_DIR}/program)

add_executable(mindpeek main_web.cpp)
target_link_libraries(mindpeek PRIVATE app forms_web mindpeek_warnings)
set_target_properties(mindpeek PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${program_dir})
# The page loads the program itself and hands it its compiled code; the
# runtime stays alive after main returns so that the page's events keep
# reaching frmMain. The script and the code carry only what a page needs: no
# file system, no other environment, the small allocator, code optimised for
# size (it is fetched and compiled before the first screen).
target_link_options(mindpeek PRIVATE -sENVIRONMENT=web -sEXIT_RUNTIME=0
                    -sINCOMING_MODULE_JS_API=[instantiateWasm,quit] -sFILESYSTEM=0
                    -sMALLOC=emmalloc -sTEXTDECODER=2 -sSUPPORT_ERRNO=0 -Oz)

# Copies of source files, as they are.
set(site_files "")
function(mindpeek_site_copy source name)
  add_custom_command(OUTPUT ${MINDPEEK_SITE_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${MINDPEEK_SITE_DIR}/${name}
    DEPENDS ${source} VERBATIM)
  set(site_files ${site_files} ${name} PARENT_SCOPE)
endfunction()
# The page, with the back end's face chooser in its head and the program's
# script at its end, speaking each language of the program's catalogue; the
# program's code beside it.
add_custom_command(OUTPUT ${MINDPEEK_SITE_DIR}/index.html ${MINDPEEK_SITE_DIR}/mindpeek.wasm
  COMMAND ${CMAKE_COMMAND} -DPAGE=${web_source}/index.html -DFACE_JS=${MINDPEEK_WEB_FACE_JS}
          -DPROGRAM_JS=${program_dir}/mindpeek.js -DWASM=${program_dir}/mindpeek.wasm
          -DCATALOGUE=${MINDPEEK_CATALOGUE_JSON} -DOUTPUT=${MINDPEEK_SITE_DIR}/index.html
          -P ${web_source}/make_page.cmake
  COMMAND ${CMAKE_COMMAND} -E copy ${program_dir}/mindpeek.wasm ${MINDPEEK_SITE_DIR}/mindpeek.wasm
  # Older builds kept the script as a file of its own.
  COMMAND ${CMAKE_COMMAND} -E rm -f ${MINDPEEK_SITE_DIR}/mindpeek.js
  DEPENDS mindpeek ${web_source}/index.html ${MINDPEEK_WEB_FACE_JS} ${web_source}/make_page.cmake
          ${MINDPEEK_CATALOGUE_JSON} catalogue_files
  VERBATIM)
list(APPEND site_files index.html mindpeek.wasm)
mindpeek_site_copy(${web_source}/manifest.webmanifest manifest.webmanifest)
# The pictures as the committed GIF files: the page shows them as they are.
foreach(colour red green blue)
  mindpeek_site_copy(${PROJECT_SOURCE_DIR}/assets/teleporter_${colour}.gif teleporter_${colour}.gif)
endforeach()

# The face: Debian's DejaVu Sans Mono cut to the characters the screens draw,
# as WOFF2, with the font's licence beside it. The canvas draws without the
# font's hinting instructions, so they are left out.
find_program(MINDPEEK_PYFTSUBSET pyftsubset REQUIRED)
find_program(MINDPEEK_WOFF2_COMPRESS woff2_compress REQUIRED)
# MINDPEEK_FACE_SOURCE: forms/web, which lays the texts out from its metrics.
find_file(MINDPEEK_FACE_LICENCE copyright PATHS /usr/share/doc/fonts-dejavu-core
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(face_dir ${CMAKE_BINARY_DIR}/face)
# The characters it is cut to: every character the screens draw, listed by
# forms/fonts from the one home of them (screen_text.h).
set(face_characters ${face_dir}/face_characters.txt)
set(screen_text ${PROJECT_SOURCE_DIR}/forms/fonts/screen_text.h)
add_custom_command(OUTPUT ${face_characters}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${face_characters}
          -P ${PROJECT_SOURCE_DIR}/forms/fonts/face_characters.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/forms/fonts/face_characters.cmake ${screen_text}
  COMMENT "Listing the screens' characters for the page's face"
  VERBATIM)
add_custom_command(OUTPUT ${MINDPEEK_SITE_DIR}/DejaVuSansMono.woff2
  COMMAND ${CMAKE_COMMAND} -E make_directory ${face_dir}
  COMMAND ${MINDPEEK_PYFTSUBSET} ${MINDPEEK_FACE_SOURCE}
          --unicodes-file=${face_characters} --no-hinting --drop-tables+=FFTM
          --output-file=${face_dir}/DejaVuSansMono.ttf
  COMMAND ${MINDPEEK_WOFF2_COMPRESS} ${face_dir}/DejaVuSansMono.ttf
  COMMAND ${CMAKE_COMMAND} -E copy ${face_dir}/DejaVuSansMono.woff2 ${MINDPEEK_SITE_DIR}/DejaVuSansMono.woff2
  DEPENDS ${MINDPEEK_FACE_SOURCE} ${face_characters}
  COMMENT "Cutting DejaVu Sans Mono to the screens' characters"
  VERBATIM)
list(APPEND site_files DejaVuSansMono.woff2)
mindpeek_site_copy(${MINDPEEK_FACE_LICENCE} DejaVuSansMono-LICENSE.txt)

# The installed app's icons, made from the red teleporter picture by the
# desktop's own icon maker, built for this machine.
include(ExternalProject)
set(icon_tool ${CMAKE_BINARY_DIR}/icon_tool/make_icons)
ExternalProject_Add(web_icon_tool
  SOURCE_DIR ${web_source}/icon_tool
  BINARY_DIR ${CMAKE_BINARY_DIR}/icon_tool
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DMINDPEEK_SOURCE_DIR=${PROJECT_SOURCE_DIR}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${icon_tool})
set(red ${PROJECT_SOURCE_DIR}/assets/teleporter_red.gif)
set(icon_dir ${CMAKE_BINARY_DIR}/icons)
set(icon_files "")
set(icon_copies "")
foreach(size 192 512)
  list(APPEND icon_files ${MINDPEEK_SITE_DIR}/icon_${size}.png)
  list(APPEND icon_copies COMMAND ${CMAKE_COMMAND} -E copy ${icon_dir}/${size}x${size}/apps/mindpeek.png
       ${MINDPEEK_SITE_DIR}/icon_${size}.png)
  list(APPEND site_files icon_${size}.png)
endforeach()
add_custom_command(OUTPUT ${icon_files}
  COMMAND ${icon_tool} ${red} ${icon_dir} 192 512
  ${icon_copies}
  DEPENDS web_icon_tool ${icon_tool} ${red}
  COMMENT "Making the app icons from assets/teleporter_red.gif"
  VERBATIM)

# The service worker names every file of the site and changes whenever one of
# them does.
set(cached_files ${site_files})
set(site_outputs "")
foreach(file IN LISTS site_files)
  list(APPEND site_outputs ${MINDPEEK_SITE_DIR}/${file})
endforeach()
add_custom_command(OUTPUT ${MINDPEEK_SITE_DIR}/sw.js
  COMMAND ${CMAKE_COMMAND} -DSITE_DIR=${MINDPEEK_SITE_DIR}
          -DTEMPLATE=${web_source}/service_worker.js.in "-DFILES=${cached_files}"
          -P ${web_source}/make_service_worker.cmake
  DEPENDS ${site_outputs} ${web_source}/service_worker.js.in
          ${web_source}/make_service_worker.cmake
  VERBATIM)
add_custom_target(mindpeek_site ALL DEPENDS ${site_outputs} ${MINDPEEK_SITE_DIR}/sw.js)

# The yardstick of the start: one canvas and the intro's lines in the same
# face, from the same server, beside the site (bench/README.md).
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/yardstick/index.html
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/bench/web_yardstick.html
          ${CMAKE_BINARY_DIR}/yardstick/index.html
  DEPENDS ${PROJECT_SOURCE_DIR}/bench/web_yardstick.html VERBATIM)
add_custom_target(web_yardstick ALL DEPENDS ${CMAKE_BINARY_DIR}/yardstick/index.html)
