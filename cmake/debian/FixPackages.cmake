# Run by CPack after it has made the packages (CPACK_POST_BUILD_SCRIPTS):
# mends in each what CPack does otherwise than Debian.
# - The library's package: CPack gives it maintainer scripts that call
#   ldconfig; Debian's libraries have none, and a trigger in their place
#   (the package's control file triggers). The scripts go.
# - Each -dbgsym package: its md5sums name the files by their paths inside
#   the package, not those of CPack's staging directory; the .debug files
#   are not executable; /usr/share/doc/<name>-dbgsym links to the documents
#   of the package it goes with, on which it depends.
find_program(DPKG_DEB dpkg-deb REQUIRED)

# Unpacks `package`, lets the caller change it in ${tree}, packs it again.
macro(open_package package)
  set(tree ${package}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND ${DPKG_DEB} --raw-extract ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
endmacro()
macro(close_package package)
  execute_process(COMMAND ${DPKG_DEB} --root-owner-group --build ${tree} ${package}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endmacro()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "/libnibdec[0-9]+_[^/]*\\.deb$")
    open_package(${package})
    file(REMOVE ${tree}/DEBIAN/postinst ${tree}/DEBIAN/postrm)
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
