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

install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT programs)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT licence)

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
