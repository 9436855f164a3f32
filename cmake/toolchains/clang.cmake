# The fuzz preset's compiler: clang, which libFuzzer comes with, in
# whichever version the machine has (Debian names each clang++-N, and
# clang++ where the clang package is installed).
find_program(NIBDEC_CLANGXX NAMES clang++ clang++-19 clang++-18 clang++-17 clang++-16 clang++-15 clang++-14 REQUIRED)
set(CMAKE_CXX_COMPILER ${NIBDEC_CLANGXX})
# And its C compiler, for the portable decoder, which the fuzz target
# portable runs with libFuzzer's coverage.
find_program(NIBDEC_CLANG NAMES clang clang-19 clang-18 clang-17 clang-16 clang-15 clang-14 REQUIRED)
set(CMAKE_C_COMPILER ${NIBDEC_CLANG})
