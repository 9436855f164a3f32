# The Debian package: `cpack -G DEB` in a release build directory (as
# `cmake --workflow --preset package` does in build-release/) makes
# nibdec_<version>_<arch>.deb, for the architecture of the build machine.
# It holds the programs, stripped, their compressed manual pages, the README
# and, in place of the licence, Debian's copyright file, which says the
# same in Debian's machine-readable form.

# The copyright file: the licence's text, with the notice that precedes it
# as the Copyright field.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(REGEX REPLACE "^MIT License\n\nCopyright \\(c\\) ([^\n]*)\n\n" "" licence_text "${licence}")
set(copyright_holder ${CMAKE_MATCH_1})
if(NOT copyright_holder)
  message(FATAL_ERROR "LICENSE does not start with the MIT licence's title and a copyright line")
endif()
string(REGEX REPLACE "\n+$" "" licence_text "${licence_text}")
string(REGEX REPLACE "\n\n" "\n.\n" licence_text "${licence_text}")
string(REGEX REPLACE "\n" "\n " licence_text "${licence_text}")
file(WRITE ${PROJECT_BINARY_DIR}/debian/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: ${PROJECT_NAME}\n"
  "\n"
  "Files: *\n"
  "Copyright: ${copyright_holder}\n"
  "License: Expat\n"
  " ${licence_text}\n")
install(FILES ${PROJECT_BINARY_DIR}/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR}
  COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${NIBDEC_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "decoder and optimal encoder for a nibble-granular LZ77 format")
# The package's long description, as lines of Debian's control file.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "nibdec decodes streams of a compact LZ77-style format that works in"
  "nibbles (4-bit units): literal runs and back-references, whose counts,"
  "lengths and distances share one variable-length code. nibenc makes the"
  "smallest such stream for a file of up to 64 KiB.")
set(CPACK_STRIP_FILES ON)

# One package of the programs and Debian's copyright file.
set(CPACK_COMPONENTS_ALL programs debian)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends: from the libraries the programs link (dpkg-shlibdeps); none for a
# static one.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# The source archive (cpack --config CPackSourceConfig.cmake): the sources
# as the repository holds them, without build directories.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/[.]git" "/build[^/]*/" "__pycache__")

include(CPack)
