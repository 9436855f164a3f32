# Hardened programs, as Debian builds its packages (NIBDEC_HARDEN), on ELF
# platforms:
#   - position-independent, so that address-space randomisation moves the
#     program itself too, and nibdec, linked statically, a static PIE;
#   - full RELRO with immediate binding: every dynamic relocation is done at
#     start-up and its tables are then made read-only;
#   - a stack canary in every function with an array or an address taken of
#     a local (-fstack-protector-strong);
#   - the C library's checked memcpy, read and the like, where the compiler
#     knows the size of the destination (_FORTIFY_SOURCE=2, which needs an
#     optimising build, and is left out under the sanitizers, which
#     intercept the same functions). Where the user's flags name a level
#     of their own, as a distribution's do (-D_FORTIFY_SOURCE=3, say), it
#     stays theirs.
# Windows programs get address-space randomisation (with base relocations)
# and a non-executable stack from the linker's defaults.
include(CheckLinkerFlag)

set(nibdec_hardened OFF)
if(NIBDEC_HARDEN AND CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
  check_cxx_compiler_flag(-fstack-protector-strong CXX_KNOWS_STACK_PROTECTOR_STRONG)
  check_linker_flag(CXX -pie CXX_LINKS_PIE)
  check_linker_flag(CXX "LINKER:-z,relro,-z,now" CXX_LINKS_FULL_RELRO)
  if(CXX_KNOWS_STACK_PROTECTOR_STRONG AND CXX_LINKS_PIE AND CXX_LINKS_FULL_RELRO)
    set(nibdec_hardened ON)
  else()
    message(WARNING "NIBDEC_HARDEN: this compiler lacks -fstack-protector-strong, -pie or -z relro/now; building unhardened")
  endif()
endif()

if(nibdec_hardened)
  # A target that asks for position-independent code (the library's
  # objects) gets CMake's -fPIC in place of -fPIE.
  target_compile_options(nibdec_options INTERFACE
    $<$<NOT:$<BOOL:$<TARGET_PROPERTY:POSITION_INDEPENDENT_CODE>>>:-fPIE> -fstack-protector-strong)
  set(user_flags "${CMAKE_CXX_FLAGS}")
  foreach(config IN ITEMS RELEASE RELWITHDEBINFO MINSIZEREL)
    string(APPEND user_flags " ${CMAKE_CXX_FLAGS_${config}}")
  endforeach()
  if(NOT NIBDEC_SANITIZE AND NOT user_flags MATCHES "_FORTIFY_SOURCE")
    target_compile_options(nibdec_options INTERFACE
      $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE$<SEMICOLON>-D_FORTIFY_SOURCE=2>)
  endif()
  # A program linked statically (nibdec_link_statically) takes -static-pie
  # (or -static) in place of -pie.
  target_link_options(nibdec_options INTERFACE
    LINKER:-z,relro,-z,now
    $<$<AND:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>,$<NOT:$<BOOL:$<TARGET_PROPERTY:LINKED_STATICALLY>>>>:-pie>)
  # A static PIE needs the C library's start-up for one (glibc's rcrt1.o,
  # which Debian's s390x C library lacks) and every object it links to be
  # position-independent (Debian's i386 C library has a checked memset that
  # is not): the check links a fortified call of it.
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS "-O2 -fPIE -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2")
  set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
  check_cxx_source_compiles([[
    #include <cstddef>
    #include <cstring>
    char buffer[64];
    int main(int argc, char**) { std::memset(buffer, 1, static_cast<std::size_t>(argc) * 8); return buffer[0]; }
  ]] CXX_LINKS_FORTIFIED_STATIC_PIE)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
endif()

# nibdec_link_statically(TARGET): with NIBDEC_STATIC, and not under the
# sanitizers, links the program TARGET statically: as a static PIE when
# hardened and the C library allows one, as a plain static program otherwise.
function(nibdec_link_statically target)
  if(NOT NIBDEC_STATIC OR NIBDEC_SANITIZE)
    return()
  endif()
  set_target_properties(${target} PROPERTIES LINKED_STATICALLY ON)
  if(nibdec_hardened AND CXX_LINKS_FORTIFIED_STATIC_PIE)
    target_link_options(${target} PRIVATE -static-pie)
  elseif(nibdec_hardened)
    target_link_options(${target} PRIVATE -static -no-pie)
  else()
    target_link_options(${target} PRIVATE -static)
  endif()
endfunction()
