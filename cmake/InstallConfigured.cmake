# Run by `cmake --install` (see nibdec_install_configured in
# cmake/Install.cmake): makes a file from its source for the prefix of this
# installation, which may not be the prefix the build was configured with,
# and installs it. A manual page is compressed as Debian ships pages
# (gzip -9n: no name or time stamp, so the same page gives the same bytes),
# and gets a link for each alias.
#
# Set by the caller: file_source, file_name, file_destination (a NAME of
# install_dirs, or MANDIR/manN), file_aliases, file_gzip, work_dir, gzip,
# PROJECT_VERSION, and install_dirs, a list of NAME=DIR pairs of
# GNUInstallDirs (DOCDIR=share/doc/nibdec ...). The source may name
# @PROJECT_VERSION@, @CMAKE_INSTALL_PREFIX@ and @CMAKE_INSTALL_FULL_<NAME>@.

# A relative prefix (cmake --install --prefix DIR) is taken from where the
# installation runs, as file(INSTALL) takes it.
file(REAL_PATH "${CMAKE_INSTALL_PREFIX}" prefix)
foreach(pair IN LISTS install_dirs)
  string(REGEX MATCH "^([A-Z]+)=(.*)$" _ "${pair}")
  if(IS_ABSOLUTE "${CMAKE_MATCH_2}")
    set(CMAKE_INSTALL_FULL_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
  else()
    set(CMAKE_INSTALL_FULL_${CMAKE_MATCH_1} "${prefix}/${CMAKE_MATCH_2}")
  endif()
endforeach()

string(REGEX MATCH "^([A-Z]+)(/.*)?$" _ "${file_destination}")
set(destination "${CMAKE_INSTALL_FULL_${CMAKE_MATCH_1}}${CMAKE_MATCH_2}")
set(CMAKE_INSTALL_PREFIX "${prefix}")
file(MAKE_DIRECTORY ${work_dir})
configure_file(${file_source} ${work_dir}/${file_name} @ONLY)
set(files ${work_dir}/${file_name})
if(file_gzip)
  execute_process(COMMAND ${gzip} -9nf ${work_dir}/${file_name} COMMAND_ERROR_IS_FATAL ANY)
  set(files ${work_dir}/${file_name}.gz)
  string(REGEX MATCH "[0-9]+$" section "${file_name}")
  foreach(alias IN LISTS file_aliases)
    file(CREATE_LINK ${file_name}.gz ${work_dir}/${alias}.${section}.gz SYMBOLIC)
    list(APPEND files ${work_dir}/${alias}.${section}.gz)
  endforeach()
endif()
file(INSTALL ${files} DESTINATION ${destination})
