# mindpeek_face_metrics(TARGET): writes the page's face's metrics, read from
# Debian's DejaVu Sans Mono (which app/web.cmake cuts to the screens'
# characters for the page), into a header that TARGET includes as
# "forms/web/face_metrics.h".
find_file(MINDPEEK_FACE_SOURCE DejaVuSansMono.ttf PATHS /usr/share/fonts/truetype/dejavu
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
# Debian's own Python, for which fonttools is installed.
find_program(MINDPEEK_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(MINDPEEK_FACE_METRICS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/face_metrics.py)

function(mindpeek_face_metrics target)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_generated)
  set(header ${dir}/forms/web/face_metrics.h)
  add_custom_command(OUTPUT ${header}
    COMMAND ${MINDPEEK_PYTHON3} ${MINDPEEK_FACE_METRICS_SCRIPT} ${MINDPEEK_FACE_SOURCE} ${header}
    DEPENDS ${MINDPEEK_FACE_METRICS_SCRIPT} ${MINDPEEK_FACE_SOURCE}
    COMMENT "Reading the metrics of DejaVu Sans Mono"
    VERBATIM)
  target_sources(${target} PRIVATE ${header})
  target_include_directories(${target} PRIVATE ${dir})
endfunction()
