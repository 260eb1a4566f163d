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

set(picture_files)
foreach(colour red green blue)
  list(APPEND picture_files ${MINDPEEK_SITE_DIR}/teleporter_${colour}.gif)
endforeach()
if(EXISTS ${PROJECT_SOURCE_DIR}/assets/teleporter_red.gif)
  foreach(colour red green blue)
    add_custom_command(OUTPUT ${MINDPEEK_SITE_DIR}/teleporter_${colour}.gif
      COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/assets/teleporter_${colour}.gif
              ${MINDPEEK_SITE_DIR}/teleporter_${colour}.gif
      DEPENDS ${PROJECT_SOURCE_DIR}/assets/teleporter_${colour}.gif)
  endforeach()
else()
  find_program(NODE_EXECUTABLE NAMES node nodejs REQUIRED)
  add_custom_command(OUTPUT ${picture_files}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MINDPEEK_SITE_DIR}
    COMMAND ${NODE_EXECUTABLE} ${PROJECT_SOURCE_DIR}/web/standin_pictures.mjs ${MINDPEEK_SITE_DIR}
    DEPENDS ${PROJECT_SOURCE_DIR}/web/standin_pictures.mjs)
endif()
add_custom_target(mindpeek_site ALL DEPENDS ${site_files} ${picture_files})
