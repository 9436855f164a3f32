# Run by CPack after it has made the packages (CPACK_POST_BUILD_SCRIPTS):
# mends in each what CPack does otherwise than Debian.
# - The library's package: CPack gives it maintainer scripts that call
#   ldconfig; Debian's libraries have none, and a trigger in their place
#   (the package's control file triggers). The scripts go.
# - The programs, the libraries and the Python module lose the compiler's .comment
#   section, and the static library its debug information, as Debian's
#   dh_strip leaves them (CPack strips the rest, into the -dbgsym
#   packages).
# - Each -dbgsym package: its md5sums name the files by their paths inside
#   the package, not those of CPack's staging directory; the .debug files
#   are not executable; /usr/share/doc/<name>-dbgsym links to the documents
#   of the package it goes with, on which it depends.
find_program(DPKG_DEB dpkg-deb REQUIRED)
set(strip ${CPACK_NIBDEC_STRIP})

# Unpacks `package`, lets the caller change it in ${tree}, packs it again.
macro(open_package package)
  set(tree ${package}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND ${DPKG_DEB} --raw-extract ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
endmacro()
# Strips the ELF files of ${tree} with `options`, a static library of its
# debug information too, and updates md5sums.
macro(strip_files options)
  file(GLOB_RECURSE files RELATIVE ${tree} ${tree}/usr/bin/* ${tree}/usr/lib/*)
  set(md5sums "")
  file(STRINGS ${tree}/DEBIAN/md5sums lines)
  foreach(file IN LISTS files)
    if(IS_SYMLINK ${tree}/${file})
      continue()
    endif()
    file(READ ${tree}/${file} magic LIMIT 4 HEX)
    if(file MATCHES "\\.a$")
      execute_process(COMMAND ${strip} --strip-debug --enable-deterministic-archives ${options} ${tree}/${file}
        COMMAND_ERROR_IS_FATAL ANY)
    elseif(magic STREQUAL "7f454c46")
      execute_process(COMMAND ${strip} ${options} ${tree}/${file} COMMAND_ERROR_IS_FATAL ANY)
    endif()
  endforeach()
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^[0-9a-f]+  (.*)$" _ "${line}")
    file(MD5 ${tree}/${CMAKE_MATCH_1} md5)
    string(APPEND md5sums "${md5}  ${CMAKE_MATCH_1}\n")
  endforeach()
  file(WRITE ${tree}/DEBIAN/md5sums "${md5sums}")
endmacro()
macro(close_package package)
  execute_process(COMMAND ${DPKG_DEB} --root-owner-group --build ${tree} ${package}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endmacro()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.deb$")
    open_package(${package})
    if(package MATCHES "/libnibdec[0-9]+_[^/]*$")
      file(REMOVE ${tree}/DEBIAN/postinst ${tree}/DEBIAN/postrm)
    endif()
    strip_files("--remove-section=.comment")
    close_package(${package})
  elseif(package MATCHES "/([^/_]+)-dbgsym_[^/]*\\.ddeb$")
    set(name ${CMAKE_MATCH_1})
    open_package(${package})
    file(GLOB_RECURSE files RELATIVE ${tree} ${tree}/usr/*)
    list(SORT files)
    set(md5sums "")
    foreach(file IN LISTS files)
      file(CHMOD ${tree}/${file} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
      file(MD5 ${tree}/${file} md5)
      string(APPEND md5sums "${md5}  ${file}\n")
    endforeach()
    file(WRITE ${tree}/DEBIAN/md5sums "${md5sums}")
    file(MAKE_DIRECTORY ${tree}/usr/share/doc)
    file(CREATE_LINK ${name} ${tree}/usr/share/doc/${name}-dbgsym SYMBOLIC)
    close_package(${package})
  endif()
endforeach()
