# What the Linux cross builds share: Debian's cross compilers for the
# triple `cross_triple`, the target's libraries and headers under
# /usr/<triple>, and qemu-user (`cross_qemu`) to run the target's programs,
# their dynamic loader and libraries taken from there (none where
# `cross_qemu` is empty: the host runs them). Included by the toolchain file
# of each target, which sets both.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${cross_triple}-gcc)
set(CMAKE_CXX_COMPILER ${cross_triple}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${cross_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(cross_qemu)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${cross_qemu} -L /usr/${cross_triple})
endif()
