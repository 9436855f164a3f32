# The Debian packages: `cpack -G DEB` in a release build directory (as
# `cmake --workflow --preset package` does in build-release/) makes, for the
# architecture of the build machine, one package per group of install
# components (cmake/Install.cmake), as Debian splits a library:
#   nibdec          the programs and their pages (Section utils);
#   libnibdec1      the shared library (libs);
#   libnibdec-dev   the header, the static library, the pkg-config and
#                   CMake files and the library's pages (libdevel);
#   python3-nibdec  the Python module, where it is built (python);
# each <name>_<version>-1_<arch>.deb, and with each a
# <name>-dbgsym_<version>-1_<arch>.ddeb of the debug information that the
# package's programs and library are stripped of. Each package's
# /usr/share/doc/<name> holds Debian's copyright file, which says what
# LICENSE says in Debian's machine-readable form, and the changelogs;
# nibdec's also the README and what it shows.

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
set(debian_version ${PROJECT_VERSION}-1)
configure_file(cmake/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog.Debian @ONLY)

# Documents as Debian ships them: compressed with gzip -9n, the same bytes
# from the same text.
set(debian_docs)
function(debian_doc source name)
  set(target ${PROJECT_BINARY_DIR}/debian/doc/${name}.gz)
  add_custom_command(OUTPUT ${target}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/debian/doc
    COMMAND ${GZIP_EXECUTABLE} -9nc ${source} > ${target}
    DEPENDS ${source}
    VERBATIM)
  set(debian_docs ${debian_docs} ${target} PARENT_SCOPE)
endfunction()
debian_doc(${PROJECT_BINARY_DIR}/debian/changelog.Debian changelog.Debian)
debian_doc(${PROJECT_SOURCE_DIR}/CHANGELOG.md changelog)
debian_doc(${PROJECT_SOURCE_DIR}/README.md README.md)
debian_doc(${PROJECT_SOURCE_DIR}/docs/format.md format.md)
debian_doc(${PROJECT_SOURCE_DIR}/docs/listing.md listing.md)
debian_doc(${PROJECT_SOURCE_DIR}/docs/library.md library.md)
add_custom_target(debian_docs ALL DEPENDS ${debian_docs})

# debian_package(COMPONENT PACKAGE SECTION SUMMARY): the package PACKAGE
# made of COMPONENT, and of debian_COMPONENT, which only the package
# installs: Debian's copyright file and the changelogs in its doc folder.
set(debian_components)
function(debian_package component package section summary)
  string(TOUPPER ${component} group)
  install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/doc/changelog.Debian.gz
    ${PROJECT_BINARY_DIR}/debian/doc/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT debian_${component} EXCLUDE_FROM_ALL)
  set(CPACK_COMPONENT_${group}_GROUP ${component} PARENT_SCOPE)
  set(CPACK_COMPONENT_DEBIAN_${group}_GROUP ${component} PARENT_SCOPE)
  set(CPACK_DEBIAN_${group}_PACKAGE_NAME ${package} PARENT_SCOPE)
  set(CPACK_DEBIAN_${group}_PACKAGE_SECTION ${section} PARENT_SCOPE)
  string(JOIN "" more ${ARGN})
  set(CPACK_DEBIAN_${group}_DESCRIPTION "${summary}\n${CPACK_PACKAGE_DESCRIPTION}${more}" PARENT_SCOPE)
  set(debian_components ${debian_components} ${component} debian_${component} PARENT_SCOPE)
endfunction()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_CONTACT ${NIBDEC_PACKAGE_MAINTAINER})
# Each package has its own summary (debian_package): CPack puts the common
# one before it unless it is CPack's own default, which it takes for none.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_NAME} built using CMake")
# The packages' long description, after each package's summary line; CPack
# indents its lines for the control file.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "nibdec decodes streams of a compact LZ77-style format that works in"
  "nibbles (4-bit units): literal runs and back-references, whose counts,"
  "lengths and distances share one variable-length code. nibenc makes the"
  "smallest such stream for a file of up to 64 KiB; nibdump prints a stream"
  "as a listing of its tokens, and nibasm makes the stream of a listing.")

debian_package(programs nibdec utils "decoder and optimal encoder for a nibble-granular LZ77 format")
debian_package(libraries libnibdec1 libs "nibble-granular LZ77 decoder and encoder - shared library"
  "\n\nThis package holds the shared library, libnibdec.")
debian_package(development libnibdec-dev libdevel "nibble-granular LZ77 decoder and encoder - development files"
  "\n\nThis package holds what building a program with libnibdec needs: the"
  "\nheader nibdec.h, the static library, the files of pkg-config and of"
  "\nCMake's find_package, and the manual page libnibdec(3).")
# The Python module, where it is built, for the Python it was built for.
if(TARGET nibdec_python)
  debian_package(python python3-nibdec python "nibble-granular LZ77 decoder and encoder - Python 3 module"
    "\n\nThis package holds the module nibdec: nibdec.decode(data),"
    "\nnibdec.info(data) and nibdec.encode(data), with their type stubs.")
  math(EXPR next_minor "${nibdec_python_minor} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3 (>= 3.${nibdec_python_minor}~), python3 (<< 3.${next_minor})")
endif()

# nibdec's documents: the README, compressed, with what the doc component
# installs beside it (cmake/Install.cmake), the stream format and the
# listing format compressed too; libnibdec-dev's: the library's guide.
set(nibdec_doc ${CMAKE_INSTALL_DATADIR}/doc/nibdec)
install(FILES cmake/debian/nibdec.lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
  RENAME nibdec COMPONENT debian_programs EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_BINARY_DIR}/debian/doc/README.md.gz DESTINATION ${nibdec_doc}
  COMPONENT debian_programs EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_BINARY_DIR}/debian/doc/format.md.gz ${PROJECT_BINARY_DIR}/debian/doc/listing.md.gz
  DESTINATION ${nibdec_doc}/docs
  COMPONENT debian_programs EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/bench/compare_tools.png DESTINATION ${nibdec_doc}/bench
  COMPONENT debian_programs EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_BINARY_DIR}/debian/doc/library.md.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/libnibdec-dev
  COMPONENT debian_development EXCLUDE_FROM_ALL)

set(CPACK_COMPONENTS_ALL ${debian_components})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends: from the libraries that the programs and the library link
# (dpkg-shlibdeps); the shared library's shlibs file, for the packages of
# programs that link it; the development files with the library of the
# same version.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libnibdec1 (= ${debian_version})")
# ldconfig runs by trigger, as Debian's libraries have it (and the scripts
# that CPack gives the package go: cmake/debian/FixPackages.cmake). The
# symbols file names the library's symbols (lib/libnibdec.symbols), each
# there since 1.1.0, the first version of the library.
set(debian_symbols "libnibdec.so.${PROJECT_VERSION_MAJOR} libnibdec1 #MINVER#\n* Build-Depends-Package: libnibdec-dev\n")
foreach(function IN LISTS library_functions)
  string(APPEND debian_symbols " ${function}@Base 1.1.0\n")
endforeach()
file(WRITE ${PROJECT_BINARY_DIR}/debian/symbols "${debian_symbols}")
configure_file(cmake/debian/libnibdec1.triggers ${PROJECT_BINARY_DIR}/debian/triggers COPYONLY)
set(CPACK_DEBIAN_LIBRARIES_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/triggers ${PROJECT_BINARY_DIR}/debian/symbols)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Stripped programs and library, their debug information in the -dbgsym
# packages (found by build ID, as Debian's are): CPack strips what it
# packs, from a build with debug information (-g in the release preset).
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian/FixPackages.cmake)
set(CPACK_NIBDEC_STRIP ${CMAKE_STRIP})

# The source archive (cpack --config CPackSourceConfig.cmake): the sources
# as the repository holds them, without build directories.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/[.]git" "/build[^/]*/" "__pycache__")

include(CPack)
