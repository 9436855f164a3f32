# What `cmake --install` puts in place, by component:
#   programs     the four programs and their manual pages;
#   libraries    the shared library, for programs that use it;
#   development  the header, the static library, the link for -lnibdec, the
#                files that pkg-config and CMake's find_package read, and
#                the library's manual pages, for building such programs;
#   python       the Python module (python/CMakeLists.txt), where built;
#   doc          the README, what it shows and links for a user, and the
#                licence.
# Nothing of the tests, the fuzz targets or the benchmarks. The Debian
# packages (cmake/Package.cmake) take the first three, one package each,
# with Debian's own documents in place of the last.

# Debug information (the release preset's -g, for the -dbgsym packages)
# names the build directory as ".", so that the same sources give the same
# programs wherever they are built.
target_compile_options(nibdec_options INTERFACE -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)

install(TARGETS nibdec nibenc nibdump nibasm RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)

# nibdec_install_configured(SOURCE NAME DESTINATION COMPONENT [GZIP]
# [ALIASES NAME...]): installs in COMPONENT the file NAME made from SOURCE
# when it is installed (cmake/InstallConfigured.cmake), so that the paths it
# names, @CMAKE_INSTALL_FULL_DOCDIR@ and the like, are those of the prefix
# it is installed to: to DESTINATION, a directory of GNUInstallDirs by its
# name (LIBDIR/pkgconfig). GZIP compresses it, as for a manual page, and
# each alias is a link to it. A copy for the configured prefix is made in
# the build, configured/NAME, for the tests to check.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(configured_install_dirs)
foreach(dir IN ITEMS BINDIR LIBDIR INCLUDEDIR DATADIR MANDIR DOCDIR)
  list(APPEND configured_install_dirs "${dir}=${CMAKE_INSTALL_${dir}}")
endforeach()
function(nibdec_install_configured source name destination component)
  cmake_parse_arguments(PARSE_ARGV 4 file GZIP "" ALIASES)
  configure_file(${source} ${PROJECT_BINARY_DIR}/configured/${name} @ONLY)
  install(CODE "
    set(file_source [[${PROJECT_SOURCE_DIR}/${source}]])
    set(file_name [[${name}]])
    set(file_destination [[${destination}]])
    set(file_aliases [[${file_ALIASES}]])
    set(file_gzip ${file_GZIP})
    set(work_dir [[${PROJECT_BINARY_DIR}/configured/installed]])
    set(gzip [[${GZIP_EXECUTABLE}]])
    set(PROJECT_VERSION [[${PROJECT_VERSION}]])
    set(install_dirs [[${configured_install_dirs}]])
    include([[${PROJECT_SOURCE_DIR}/cmake/InstallConfigured.cmake]])
  " COMPONENT ${component})
endfunction()

# nibdec_install_page(SOURCE COMPONENT [ALIASES NAME...]): the manual page
# made from SOURCE (man/NAME.SECTION.in), compressed, in MANDIR/manSECTION.
function(nibdec_install_page source component)
  get_filename_component(name ${source} NAME_WLE)
  string(REGEX MATCH "[0-9]+$" section ${name})
  nibdec_install_configured(${source} ${name} MANDIR/man${section} ${component} GZIP ${ARGN})
endfunction()

nibdec_install_page(man/nibdec.1.in programs)
nibdec_install_page(man/nibenc.1.in programs)
nibdec_install_page(man/nibdump.1.in programs)
nibdec_install_page(man/nibasm.1.in programs)

# The library: its page, linked from the name of each function.
file(STRINGS lib/libnibdec.symbols library_functions)
nibdec_install_page(man/libnibdec.3.in development ALIASES ${library_functions})

set(libraries libnibdec_static)
if(TARGET libnibdec)
  list(PREPEND libraries libnibdec)
endif()
install(TARGETS ${libraries} EXPORT nibdec_targets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT libraries NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_BINARY_DIR}/include/nibdec.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)

set(cmake_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/nibdec)
install(EXPORT nibdec_targets NAMESPACE nibdec:: FILE nibdecTargets.cmake
  DESTINATION ${cmake_package_dir} COMPONENT development)
include(CMakePackageConfigHelpers)
configure_package_config_file(cmake/nibdecConfig.cmake.in ${PROJECT_BINARY_DIR}/nibdecConfig.cmake
  INSTALL_DESTINATION ${cmake_package_dir})
# Versions with the same major number keep the API.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/nibdecConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/nibdecConfig.cmake ${PROJECT_BINARY_DIR}/nibdecConfigVersion.cmake
  DESTINATION ${cmake_package_dir} COMPONENT development)

nibdec_install_configured(lib/nibdec.pc.in nibdec.pc LIBDIR/pkgconfig development)

# The README with what it shows and links for a user: the chart, the
# stream format and the listing format, where its links find them.
install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT doc)
install(FILES docs/format.md docs/library.md docs/listing.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs COMPONENT doc)
install(FILES bench/compare_tools.png DESTINATION ${CMAKE_INSTALL_DOCDIR}/bench COMPONENT doc)

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
