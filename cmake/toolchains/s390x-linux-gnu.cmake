# Cross build for IBM Z Linux, a big-endian machine (Debian:
# g++-s390x-linux-gnu), whose programs run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(cross_triple s390x-linux-gnu)
set(cross_qemu qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
