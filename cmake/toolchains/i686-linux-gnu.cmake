# Cross build for 32-bit x86 Linux (Debian: g++-i686-linux-gnu). The
# compiler's default processor has no SSE2, so the portable split and pack
# run here. An x86-64 host runs its programs itself, with the 32-bit C and
# C++ libraries of its own (Debian: libc6:i386 and libstdc++6:i386, the
# same versions as the cross compiler's); any other host runs them under
# qemu-user.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(cross_triple i686-linux-gnu)
if(CMAKE_HOST_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86)$")
  set(cross_qemu)
else()
  set(cross_qemu qemu-i386)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
