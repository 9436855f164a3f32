# Every option of the build. Subdirectories read these; none declares one.

# The tests need GoogleTest and Python 3. They are built by default only for
# a top-level build that asks for tests with BUILD_TESTING, as the presets do,
# so that a plain configure and build, or a project that adds this one as a
# subdirectory, needs neither.
if(PROJECT_IS_TOP_LEVEL AND BUILD_TESTING)
  set(nibdec_tests_default ON)
else()
  set(nibdec_tests_default OFF)
endif()
option(NIBDEC_BUILD_TESTS "Build the unit and command-line tests (needs GoogleTest and Python 3)" ${nibdec_tests_default})
option(NIBDEC_BUILD_BENCHMARKS "Build the benchmarks (needs Google Benchmark)" OFF)
option(NIBDEC_FUZZ "Build the libFuzzer targets (clang only)" OFF)
option(NIBDEC_WERROR "Treat compiler warnings as errors" OFF)
option(NIBDEC_X86_EXTENSIONS "On x86-64, let the codec use BMI2 and AVX2 where the processor has them" ON)
set(NIBDEC_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined")

# The test programs built from a few of their sources at a time (CMake's
# unity build), which takes a third less compiling: the builds that CI
# makes only to run the tests elsewhere (under the sanitizers, valgrind,
# wine or qemu) turn it on. The default build compiles each source alone,
# so that each keeps including what it uses.
option(NIBDEC_UNITY_TESTS "Build each test program from its sources combined, a few at a time" OFF)

# A run of nibdec or nibenc is short enough that start-up is a large part
# of it: a static executable skips the dynamic loader, its search for
# libraries and the binding of their symbols. The presets that build for release turn it
# on; a plain configure leaves it off, as a distribution links the C
# library the way its policy says. Sanitizer runtimes need the dynamic
# loader, so a build with NIBDEC_SANITIZE links dynamically whatever this
# says, and valgrind needs a dynamic C library, whose allocator it replaces
# and whose start-up it knows.
option(NIBDEC_STATIC "Link nibdec and nibenc statically" OFF)

# Position-independent programs with full RELRO, stack canaries and the C
# library's checked functions, as Debian builds them: see cmake/Hardening.cmake.
option(NIBDEC_HARDEN "Build hardened programs (PIE, full RELRO, stack protector, _FORTIFY_SOURCE=2)" ON)

# Cross builds find no GoogleTest package for their target: they build it
# from the sources Debian ships (googletest), as a -m32 build can too.
option(NIBDEC_GTEST_FROM_SOURCE "Build GoogleTest from NIBDEC_GTEST_SOURCE instead of using the installed package"
       ${CMAKE_CROSSCOMPILING})
set(NIBDEC_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources, for NIBDEC_GTEST_FROM_SOURCE")

# The Debian packages' Maintainer field, and the signature of their
# changelog (cmake/Package.cmake): "Name <address>". A distribution's
# package names its own maintainer; the default's address is in a domain
# reserved to name none (.invalid).
set(NIBDEC_PACKAGE_MAINTAINER "nibdec maintainers <maintainers@nibdec.invalid>" CACHE STRING
    "Maintainer of the Debian packages, as Name <address>")
if(NIBDEC_PACKAGE_MAINTAINER STREQUAL "the nibdec authors")
  # The default of earlier versions, without an address, in a build
  # directory configured by one of them.
  set(NIBDEC_PACKAGE_MAINTAINER "nibdec maintainers <maintainers@nibdec.invalid>" CACHE STRING
      "Maintainer of the Debian packages, as Name <address>" FORCE)
endif()
if(NOT NIBDEC_PACKAGE_MAINTAINER MATCHES "^[^<>]*[^<> ] <[^<>@ ]+@[^<>@ ]+>$")
  message(FATAL_ERROR "NIBDEC_PACKAGE_MAINTAINER is '${NIBDEC_PACKAGE_MAINTAINER}': it must be 'Name <address>'")
endif()

if(NIBDEC_FUZZ AND NOT NIBDEC_BUILD_TESTS)
  message(FATAL_ERROR "NIBDEC_FUZZ needs NIBDEC_BUILD_TESTS: the fuzz targets are part of the test tree")
endif()
