// The x86-64 extensions that some of the codec's loops can use. The codec
// is built for plain x86-64; those loops are compiled a second time for an
// extension (gnu::target) and chosen at run time, from what the C library
// read of the processor at start-up: a cpuid instruction of our own costs
// microseconds in a virtual machine, as much as the loops gain. The build
// can leave them out (NIBDEC_X86_EXTENSIONS off).
#pragma once

#if NIBDEC_X86_EXTENSIONS && defined(__x86_64__) && defined(__GNUC__) && __has_include(<sys/platform/x86.h>)
#define NIBDEC_X86_DISPATCH 1
// The C library's header is written for C: its _Bool is bool in C++, which
// GCC knows and clang does not.
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#else
#define NIBDEC_X86_DISPATCH 0
#endif

namespace codec {

#if NIBDEC_X86_DISPATCH
// Whether this processor has BMI2's pext, and not the microcoded one of the
// first two Zen generations (family 17h), which takes hundreds of cycles
// for the mask of a code word.
inline bool pext_is_fast()
{
    const unsigned signature = __x86_get_cpuid_feature_leaf(CPUID_INDEX_1)->cpuid_array[cpuid_register_index_eax];
    const unsigned base_family = (signature >> 8) & 0xF;
    const unsigned family = base_family == 0xF ? base_family + ((signature >> 20) & 0xFF) : base_family;
    return CPU_FEATURE_ACTIVE(BMI2) && family != 0x17;
}

// Whether this processor has AVX2 and the system lets programs use it.
inline bool avx2_is_usable()
{
    return CPU_FEATURE_ACTIVE(AVX2);
}

// Whether the decoder's window loop, compiled for AVX2, BMI2 and MOVBE,
// runs fast here: it gathers bits with pext and pdep, which the first two
// Zen generations microcode alike.
inline bool window_loop_is_fast()
{
    return pext_is_fast() && avx2_is_usable() && CPU_FEATURE_ACTIVE(MOVBE);
}
#endif

}  // namespace codec
