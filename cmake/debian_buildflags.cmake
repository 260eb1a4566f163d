# Debian's hardening, as dpkg-buildflags gives it to every package that Debian
# builds: _FORTIFY_SOURCE, the strong stack protector, format checks, and a
# read-only relocation table resolved at start (relro, now). PIE is the
# compiler's default there. The Debian package is made from this build, so
# the build itself carries them; a packager's DEB_BUILD_MAINT_OPTIONS and
# DEB_*FLAGS_* settings still apply on top, as they do for dpkg-buildflags,
# but for the optimisation level and debug information, which are the build
# type's (below).
#
# Not for builds that make no Debian package: cross builds, the browser's, and
# sanitizer builds (AddressSanitizer checks the C library's calls itself, and
# the fortified ones would hide them from it).
set(native_debian_build OFF)
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(DPKG_BUILDFLAGS AND UNIX AND NOT APPLE AND NOT CMAKE_CROSSCOMPILING AND NOT EMSCRIPTEN
   AND NOT MINDPEEK_SANITIZE)
  set(native_debian_build ON)
endif()
option(MINDPEEK_DEBIAN_FLAGS "Build with the flags dpkg-buildflags gives (hardening)"
       ${native_debian_build})

if(MINDPEEK_DEBIAN_FLAGS)
  if(NOT DPKG_BUILDFLAGS)
    message(FATAL_ERROR "MINDPEEK_DEBIAN_FLAGS needs dpkg-buildflags (package dpkg-dev)")
  endif()
  # Every hardening feature, bindnow included, which Debian 12 leaves out by
  # default; the packager's own options come after and win.
  set(maint_options "hardening=+all $ENV{DEB_BUILD_MAINT_OPTIONS}")
  foreach(kind CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
    # From the source folder: -ffile-prefix-map then maps it to ".", so that
    # no path of this machine ends up in the program.
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=${maint_options}"
              ${DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE debian_${kind} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  # The build type decides the optimisation and the debug information:
  # Debian's -O2 and -g, meant for its packages' build type None, would make
  # a Debug build an optimised one and a MinSizeRel build one with debug
  # information. The fortified calls need the optimiser, and glibc warns
  # without it: only the optimised build types have them.
  foreach(kind CFLAGS CXXFLAGS)
    separate_arguments(flags UNIX_COMMAND "${debian_${kind}}")
    list(FILTER flags EXCLUDE REGEX "^-(O.*|g[0-9]?)$")
    list(JOIN flags " " debian_${kind})
  endforeach()
  string(REGEX MATCH "-D_FORTIFY_SOURCE=[0-9]+" fortify "${debian_CPPFLAGS}")
  string(REPLACE "${fortify}" "" debian_CPPFLAGS "${debian_CPPFLAGS}")
  string(STRIP "${debian_CPPFLAGS}" debian_CPPFLAGS)
  if(fortify)
    add_compile_options($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:${fortify}>)
  endif()
  string(APPEND CMAKE_C_FLAGS " ${debian_CPPFLAGS} ${debian_CFLAGS}")
  string(APPEND CMAKE_CXX_FLAGS " ${debian_CPPFLAGS} ${debian_CXXFLAGS}")
  string(APPEND CMAKE_EXE_LINKER_FLAGS " ${debian_LDFLAGS}")
  string(APPEND CMAKE_SHARED_LINKER_FLAGS " ${debian_LDFLAGS}")
  message(STATUS "Debian's build flags: ${fortify} ${debian_CPPFLAGS} ${debian_CXXFLAGS} ${debian_LDFLAGS}")
endif()
