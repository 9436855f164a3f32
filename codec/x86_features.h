// The x86-64 extensions that some of the codec's loops can use. The codec
// is built for plain x86-64; those loops are compiled a second time for an
// extension (gnu::target) and chosen at run time, from what the C library
// read of the processor at start-up: a cpuid instruction of our own costs
// about 10 us in the virtual machine the project is built on, where
// decoding a 64 KiB text takes 32 us. The build can leave them out
// (NIBDEC_X86_EXTENSIONS off).
#pragma once

#if NIBDEC_X86_EXTENSIONS && defined(__x86_64__) && defined(__GNUC__) && __has_include(<sys/platform/x86.h>)
#define NIBDEC_X86_DISPATCH 1
#else
#define NIBDEC_X86_DISPATCH 0
#endif

namespace codec {

#if NIBDEC_X86_DISPATCH
namespace x86 {

// The C library's record of one cpuid leaf, as <sys/platform/x86.h>
// declares it for C (its own inline readers return C's _Bool, which C++
// has not): the registers cpuid returned, and the same with only the
// features the system lets programs use, AVX2's registers saved by the
// kernel among them.
struct cpuid_feature {
    unsigned cpuid_array[4];   // eax, ebx, ecx, edx
    unsigned active_array[4];  // the same bits, where active
};

// The record's leaves and registers, by the C library's numbers.
inline constexpr unsigned LEAF_1 = 0;  // cpuid leaf 1
inline constexpr unsigned LEAF_7 = 1;  // cpuid leaf 7, subleaf 0
inline constexpr unsigned EAX = 0;
inline constexpr unsigned EBX = 1;
inline constexpr unsigned ECX = 2;

extern "C" const cpuid_feature* __x86_get_cpuid_feature_leaf(unsigned leaf) __attribute__((pure));

inline bool active(unsigned leaf, unsigned reg, unsigned bit)
{
    return (__x86_get_cpuid_feature_leaf(leaf)->active_array[reg] >> bit & 1) != 0;
}

inline bool has_bmi2()
{
    return active(LEAF_7, EBX, 8);
}

inline bool has_avx2()
{
    return active(LEAF_7, EBX, 5);
}

inline bool has_movbe()
{
    return active(LEAF_1, ECX, 22);
}

// The processor's family, from leaf 1's signature.
inline unsigned family()
{
    const unsigned signature = __x86_get_cpuid_feature_leaf(LEAF_1)->cpuid_array[EAX];
    const unsigned base_family = (signature >> 8) & 0xF;
    return base_family == 0xF ? base_family + ((signature >> 20) & 0xFF) : base_family;
}

}  // namespace x86

// Whether this processor has BMI2's pext, and not the microcoded one of the
// first two Zen generations (family 17h), which takes hundreds of cycles
// for the mask of a code word.
inline bool pext_is_fast()
{
    return x86::has_bmi2() && x86::family() != 0x17;
}

// Whether this processor has AVX2 and the system lets programs use it.
inline bool avx2_is_usable()
{
    return x86::has_avx2();
}

// Whether the decoder's window loop, compiled for AVX2, BMI2 and MOVBE,
// runs fast here: it gathers bits with pext and pdep, which the first two
// Zen generations microcode alike.
inline bool window_loop_is_fast()
{
    return pext_is_fast() && avx2_is_usable() && x86::has_movbe();
}
#endif

}  // namespace codec
