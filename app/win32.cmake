# The Windows program: mindpeek.exe on the Win32 back end, a GUI program with
# its icon, linked statically so that it needs only the DLLs of Windows.
set(mindpeek_icon_rc ${CMAKE_CURRENT_BINARY_DIR}/mindpeek_icon.rc)
set(mindpeek_icon_file ${PROJECT_SOURCE_DIR}/assets/window_icon.ico)
add_custom_command(
  OUTPUT ${mindpeek_icon_rc}
  COMMAND ${CMAKE_COMMAND} -DICON=${mindpeek_icon_file} -DGROUP=MINDPEEK_ICON_GROUP
          -DFIRST_IMAGE=MINDPEEK_ICON_IMAGE
          -DOUTPUT=${mindpeek_icon_rc} -P ${CMAKE_CURRENT_SOURCE_DIR}/win32_icon_rc.cmake
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/win32_icon_rc.cmake ${mindpeek_icon_file}
  COMMENT "Writing the icon resources"
  VERBATIM)
# windres leaves no record of what it included: name it here.
set_source_files_properties(mindpeek.rc PROPERTIES OBJECT_DEPENDS
  "${mindpeek_icon_rc};${CMAKE_CURRENT_SOURCE_DIR}/win32_resources.h")

# The manifest (resource 1 of type 24): aware of each monitor's DPI.
set(mindpeek_manifest_rc ${CMAKE_CURRENT_BINARY_DIR}/mindpeek_manifest.rc)
file(CONFIGURE OUTPUT ${mindpeek_manifest_rc}
     CONTENT "1 24 \"${CMAKE_CURRENT_SOURCE_DIR}/mindpeek.manifest\"\n")
set_source_files_properties(${mindpeek_manifest_rc} PROPERTIES OBJECT_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/mindpeek.manifest)

add_executable(mindpeek WIN32 main_win32.cpp mindpeek.rc ${mindpeek_manifest_rc})
target_include_directories(mindpeek PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
target_link_libraries(mindpeek PRIVATE app app_options assets_files forms_win32 mindpeek_warnings)
# wWinMain; no libstdc++, libgcc or winpthread DLLs beside the program; a
# release carries no symbols.
target_link_options(mindpeek PRIVATE -municode -static $<$<CONFIG:Release>:-s>)
install(TARGETS mindpeek RUNTIME DESTINATION bin)

# GoogleTest for Windows, built from Debian's sources (package googletest)
# with the same compiler: the tests' find_package(GTest) then finds this one.
if(MINDPEEK_TESTS)
  include(FetchContent)
  set(INSTALL_GTEST OFF)
  FetchContent_Declare(GTest SOURCE_DIR /usr/src/googletest OVERRIDE_FIND_PACKAGE)
  FetchContent_MakeAvailable(GTest)
endif()

# The version resource (Properties, Details): the project's version number,
# the one the Debian package and the AppStream release carry too.
# Windows wants four numbers; the parts the project leaves out are 0.
foreach(part MAJOR MINOR PATCH TWEAK)
  set(version_${part} 0)
  if(NOT "${PROJECT_VERSION_${part}}" STREQUAL "")
    set(version_${part} ${PROJECT_VERSION_${part}})
  endif()
endforeach()
configure_file(win32_version.rc.in ${CMAKE_CURRENT_BINARY_DIR}/mindpeek_version.rc @ONLY)
target_sources(mindpeek PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/mindpeek_version.rc)
