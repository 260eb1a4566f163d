# The browser build: the program as mindpeek.js and mindpeek.wasm, put in one
# folder with the hand-written page and the three pictures as GIF files, ready
# for any static web server.
set(MINDPEEK_SITE_DIR ${CMAKE_BINARY_DIR}/site)

add_executable(mindpeek main_web.cpp)
target_link_libraries(mindpeek PRIVATE app forms_web mindpeek_warnings)
set_target_properties(mindpeek PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${MINDPEEK_SITE_DIR})
# The page loads the program itself; the runtime stays alive after main returns
# so that the page's events keep reaching frmMain.
target_link_options(mindpeek PRIVATE -sENVIRONMENT=web -sEXIT_RUNTIME=0 -sINCOMING_MODULE_JS_API=[])

set(site_files ${MINDPEEK_SITE_DIR}/index.html)
add_custom_command(OUTPUT ${MINDPEEK_SITE_DIR}/index.html
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/index.html ${MINDPEEK_SITE_DIR}/index.html
  DEPENDS ${PROJECT_SOURCE_DIR}/web/index.html)

# The pictures as the committed GIF files: the page shows them as they are.
set(picture_files)
foreach(colour red green blue)
  set(picture ${MINDPEEK_SITE_DIR}/teleporter_${colour}.gif)
  add_custom_command(OUTPUT ${picture}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/assets/teleporter_${colour}.gif ${picture}
    DEPENDS ${PROJECT_SOURCE_DIR}/assets/teleporter_${colour}.gif)
  list(APPEND picture_files ${picture})
endforeach()
add_custom_target(mindpeek_site ALL DEPENDS ${site_files} ${picture_files})
