# The Debian package: `cpack -G DEB` in the build folder writes
# mindpeek_<version>_<architecture>.deb.
set(CPACK_PACKAGE_NAME mindpeek)
set(CPACK_PACKAGE_VENDOR "the Mindpeek developers")
set(CPACK_PACKAGE_CONTACT "${MINDPEEK_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen mind-reading trick, in Russian")
# Debian shows the long description as it stands, so it comes wrapped.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "A borderless black window jokes that computers now carry a neural\n"
       "interface, then shows a table of the numbers 00 to 99, each with a letter\n"
       "beside it. The player thinks of a two-digit number, subtracts its two\n"
       "digits, finds the result in the table and keeps its letter in mind, then\n"
       "clicks the three glowing thought teleporters. The table vanishes and the\n"
       "letter appears in very large type.\n"
       "\n"
       "All texts are in Russian. Enter plays again; Escape leaves.")
set(CPACK_STRIP_FILES ON)
# One package of the desktop files and the program in /usr/games (not the
# copy in bin/ of a plain `cmake --install`).
set(CPACK_COMPONENTS_ALL desktop debian_games)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Directories 0755 whatever the umask of the person who builds the package.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MINDPEEK_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries (SDL2, SDL2_ttf, fontconfig, giflib, the C++ run time)
# come from dpkg-shlibdeps; the font is found at run time through fontconfig
# and needs naming by hand: DejaVu Sans Mono is a monospaced face with Cyrillic.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")

include(CPack)
