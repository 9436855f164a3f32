// Whether the tests run many times slower than on the processor itself:
// built unoptimised or with a sanitizer, or run under valgrind or qemu.
// The few tests that take seconds even at full speed then run a sample of
// their rounds, or shorter inputs; the optimised builds that run on their
// processor (release, i686, Windows under wine) run all of them.
#pragma once

#include <cstddef>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

namespace testing_support {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(__OPTIMIZE__) || defined(NIBDEC_TESTS_EMULATED)
inline constexpr bool SLOW_BUILD = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
inline constexpr bool SLOW_BUILD = true;
#else
inline constexpr bool SLOW_BUILD = false;
#endif
#else
inline constexpr bool SLOW_BUILD = false;
#endif

inline bool slow_run()
{
#if __has_include(<valgrind/valgrind.h>)
    if (RUNNING_ON_VALGRIND) {
        return true;
    }
#endif
    return SLOW_BUILD;
}

// How many of `rounds` a slow run takes: one in `sample`, at least one.
inline int rounds_of(int rounds, int sample)
{
    return slow_run() ? (rounds + sample - 1) / sample : rounds;
}

// Whether case `i` of a sequence runs: every case, but one in `sample` in
// a slow run.
inline bool in_sample(std::size_t i, std::size_t sample)
{
    return !slow_run() || i % sample == 0;
}

}  // namespace testing_support
