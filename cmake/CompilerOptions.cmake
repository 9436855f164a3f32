# nibdec_options: the warnings and sanitizers every target of the project
# builds with. Link it PRIVATE into each target.
add_library(nibdec_options INTERFACE)

# Each warning only where the compiler knows it: an unknown one is an error
# to GCC and a warning of its own to clang.
include(CheckCXXCompilerFlag)
foreach(warning IN ITEMS
    -Wall -Wextra -Wpedantic
    -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast -Wcast-qual
    -Wnull-dereference -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough
    -Wnon-virtual-dtor -Woverloaded-virtual)
  string(MAKE_C_IDENTIFIER "CXX_KNOWS${warning}" known)
  check_cxx_compiler_flag(${warning} ${known})
  if(${known})
    target_compile_options(nibdec_options INTERFACE ${warning})
  endif()
endforeach()

if(NIBDEC_WERROR)
  target_compile_options(nibdec_options INTERFACE -Werror)
endif()

# Fuzzing (tests/fuzz): always under AddressSanitizer and
# UndefinedBehaviorSanitizer, and with libFuzzer's coverage instrumentation in
# every target, so that the fuzzer sees the paths taken in all the code it
# reaches, not only in the fuzz targets.
if(NIBDEC_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "NIBDEC_FUZZ needs clang (libFuzzer): configure with the fuzz preset")
  endif()
  if(NOT NIBDEC_SANITIZE)
    set(NIBDEC_SANITIZE address,undefined)
  endif()
  target_compile_options(nibdec_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

# A build under the sanitizers also checks the code's asserts (the
# decoder's margins among them), whatever its build type: RelWithDebInfo,
# the fuzz preset's, defines NDEBUG, which this undefines again after it.
if(NIBDEC_SANITIZE)
  target_compile_options(nibdec_options INTERFACE
    -fsanitize=${NIBDEC_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer -UNDEBUG)
  target_link_options(nibdec_options INTERFACE -fsanitize=${NIBDEC_SANITIZE})
endif()

include(${CMAKE_CURRENT_LIST_DIR}/Hardening.cmake)
