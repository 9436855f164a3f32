# What `cmake --install` puts in place: the four programs, their manual
# pages, the README and the licence. Nothing of the tests, the fuzz targets
# or the benchmarks. The Debian package (cmake/Package.cmake) takes all of
# it but the licence, and Debian's copyright file in its place.

install(TARGETS nibdec nibenc nibdump nibasm RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)

# The pages carry the version; they are compressed as Debian ships them
# (gzip -9n: no name or time stamp, so the same page gives the same bytes).
find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(man_pages)
foreach(program IN ITEMS nibdec nibenc nibdump nibasm)
  set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
  configure_file(man/${program}.1.in ${page} @ONLY)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${GZIP_EXECUTABLE} -9nkf ${page}
    DEPENDS ${page}
    COMMENT "Compressing the manual page ${program}.1"
    VERBATIM)
  list(APPEND man_pages ${page}.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)

# The library: the shared one (its SONAME link too) for programs that use
# it; the static one, the header, the link for -lnibdec, and the files that
# pkg-config and CMake's find_package read, for building them.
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

# nibdec.pc finds the prefix from where it lies, so that it holds wherever
# the prefix is.
file(RELATIVE_PATH pc_to_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
configure_file(lib/nibdec.pc.in ${PROJECT_BINARY_DIR}/nibdec.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/nibdec.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT programs)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT licence)

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
