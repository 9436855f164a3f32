# Cross build for 32-bit x86 Linux (Debian: g++-i686-linux-gnu), whose
# programs run under qemu-user. The compiler's default processor has no
# SSE2, so the portable split and pack run here.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(cross_triple i686-linux-gnu)
set(cross_qemu qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
