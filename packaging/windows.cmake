# The Windows download: mindpeek-<version>-windows-x86_64.zip, one folder of
# the program, its licence, a short README in Russian and English, and the
# notices of the compiler's run-time code inside the program. `cpack` in the
# build folder writes it.

# Windows' Notepad reads these as UTF-8 only with a byte order mark, and older
# ones show them on one line without CR LF.
function(windows_text text output)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  string(ASCII 239 187 191 bom)
  file(WRITE ${output}.tmp "${bom}${text}")
  file(COPY_FILE ${output}.tmp ${output} ONLY_IF_DIFFERENT)
  file(REMOVE ${output}.tmp)
endfunction()

# Debian's MinGW-w64 records the licences of its run time in its copyright
# file. Without it the program may not be passed on as a zip: a tool chain
# from elsewhere has to bring its own notices.
set(MINGW_PACKAGE mingw-w64-x86-64-dev)
set(mingw_copyright /usr/share/doc/${MINGW_PACKAGE}/copyright)
if(NOT EXISTS ${mingw_copyright})
  message(WARNING "No ${mingw_copyright}, so no zip: it needs the notices of the MinGW-w64 "
                  "run time that the program links in")
  return()
endif()

set(zip_files ${CMAKE_CURRENT_BINARY_DIR}/windows)
set(readme_in ${CMAKE_CURRENT_SOURCE_DIR}/windows_readme.txt.in)
set(notices_in ${CMAKE_CURRENT_SOURCE_DIR}/windows_notices.txt.in)
set(license ${PROJECT_SOURCE_DIR}/LICENSE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${readme_in} ${notices_in} ${license} ${mingw_copyright})
file(READ ${readme_in} readme)
string(CONFIGURE "${readme}" readme @ONLY)
windows_text("${readme}" ${zip_files}/README.txt)
file(READ ${license} license_text)
windows_text("${license_text}" ${zip_files}/LICENSE.txt)
file(READ ${notices_in} notices)
string(CONFIGURE "${notices}" notices @ONLY)
file(READ ${mingw_copyright} mingw_notices)
windows_text("${notices}${mingw_notices}" ${zip_files}/THIRD-PARTY-NOTICES.txt)

# Only the zip installs these, with the program at the top of its folder.
install(TARGETS mindpeek RUNTIME DESTINATION . COMPONENT windows_zip EXCLUDE_FROM_ALL)
install(FILES ${zip_files}/README.txt ${zip_files}/LICENSE.txt ${zip_files}/THIRD-PARTY-NOTICES.txt
        DESTINATION . COMPONENT windows_zip EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME mindpeek)
set(CPACK_PACKAGE_VENDOR "the Mindpeek developers")
set(CPACK_PACKAGE_FILE_NAME mindpeek-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_COMPONENTS_ALL windows_zip)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_STRIP_FILES ON)
include(CPack)
set_property(GLOBAL PROPERTY MINDPEEK_WINDOWS_ZIP ${PROJECT_BINARY_DIR}/CPackConfig.cmake)
