/*
 * Takes a test's raw bytes through the codec's stages in one set of buffers: reset, copy into
 * in_buf, split, decode and, for an accepted stream, pack. The decoding helper without a buffers
 * parameter shares a single instance, so its result is copied out before the next run resets it.
 * Where guards are compiled in, the buffers are followed by patterned regions that a test can
 * check for stray writes. The rest tells which loops and conversions this machine offers, names
 * them, and turns bytes into hex text and back.
 */
#include "tests/codec_run.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <stdexcept>

#if defined(__SANITIZE_ADDRESS__)
#define NIBDEC_TESTS_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NIBDEC_TESTS_UNDER_ASAN 1
#endif
#endif
#if NIBDEC_TESTS_UNDER_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace testing_support {

#if NIBDEC_BUFFER_GUARDS
namespace {

// The guard that follows each buffer: from its end to the next buffer or count.
struct guard {
    std::uint8_t* begin;
    std::uint8_t* end;
};

// The first guard ends where out_buf begins, so this relies on out_buf lying after in_buf in the
// structure.
std::array<guard, 2> guards_of(codec::nibble_buffers& buffers)
{
    return {guard{std::end(buffers.in_buf), buffers.out_buf},
            guard{std::end(buffers.out_buf), std::end(buffers.out_guard)}};
}

void poison(const guard& g)
{
#if NIBDEC_TESTS_UNDER_ASAN
    ASAN_POISON_MEMORY_REGION(g.begin, static_cast<std::size_t>(g.end - g.begin));
#else
    static_cast<void>(g);
#endif
}

void unpoison(const guard& g)
{
#if NIBDEC_TESTS_UNDER_ASAN
    ASAN_UNPOISON_MEMORY_REGION(g.begin, static_cast<std::size_t>(g.end - g.begin));
#else
    static_cast<void>(g);
#endif
}

}  // namespace

std::unique_ptr<codec::nibble_buffers> fresh_buffers()
{
    auto buffers = std::make_unique<codec::nibble_buffers>();
    for (const guard& g : guards_of(*buffers)) {
        for (std::uint8_t* entry = g.begin; entry < g.end; ++entry) {
            *entry = GUARD_PATTERN[(entry - g.begin) % 2];
        }
        // Poisoning has to follow the fill, because AddressSanitizer would report the fill's own
        // writes to a poisoned region.
        poison(g);
    }
    return buffers;
}

bool guards_intact(codec::nibble_buffers& buffers)
{
    bool intact = true;
    for (const guard& g : guards_of(buffers)) {
        // The check itself reads and rewrites the guard, so the poison is lifted for the loop and
        // put back after it.
        unpoison(g);
        for (std::uint8_t* entry = g.begin; entry < g.end; ++entry) {
            const std::uint8_t pattern = GUARD_PATTERN[(entry - g.begin) % 2];
            // A mismatch doesn't stop the loop: the remaining entries are still refilled, so one
            // test's damage isn't reported again by the next.
            intact = intact && *entry == pattern;
            *entry = pattern;
        }
        poison(g);
    }
    return intact;
}
#else
std::unique_ptr<codec::nibble_buffers> fresh_buffers()
{
    return std::make_unique<codec::nibble_buffers>();
}
#endif

codec::nibble_buffers& test_buffers()
{
    // Built on the first call and kept until the program exits, so tests that use it must not run
    // concurrently.
    static const std::unique_ptr<codec::nibble_buffers> buffers = fresh_buffers();
    return *buffers;
}

codec::decode_status split_and_decode(codec::nibble_buffers& buffers, const bytes& input, codec::quick_loop loop)
{
    if (input.size() > static_cast<std::size_t>(codec::READ_LIMIT)) {
        throw std::invalid_argument("input over READ_LIMIT");
    }
    // The reset comes before the copy, since clearing the buffers afterwards would wipe the input.
    codec::reset_buffers(buffers);
    std::copy(input.begin(), input.end(), buffers.in_buf);
    codec::split_nibbles(buffers, static_cast<std::int32_t>(input.size()));
    return codec::decode_stream(buffers, loop);
}

decoded decode_bytes(const bytes& input, codec::quick_loop loop)
{
    codec::nibble_buffers& buffers = test_buffers();
    const codec::decode_status status = split_and_decode(buffers, input, loop);
    if (status != codec::decode_status::ok) {
        return {status, {}};
    }
    // Packing leaves its bytes at the start of out_buf, in place of the decoded nibbles, and m
    // counts those bytes.
    const std::int32_t m = codec::pack_nibbles(buffers);
    return {status, bytes(buffers.out_buf, buffers.out_buf + m)};
}

std::vector<codec::quick_loop> quick_loops_here()
{
    std::vector<codec::quick_loop> loops{codec::quick_loop::portable};
    if (codec::has_bmi2_quick_loop()) {
        loops.push_back(codec::quick_loop::bmi2);
    }
    if (codec::has_window_loop()) {
        loops.push_back(codec::quick_loop::window);
    }
    return loops;
}

std::vector<codec::conversion> conversions_here()
{
    std::vector<codec::conversion> conversions{codec::conversion::narrow};
    if (codec::has_wide_conversions()) {
        conversions.push_back(codec::conversion::widest);
    }
    return conversions;
}

const char* quick_loop_name(codec::quick_loop loop)
{
    switch (loop) {
    case codec::quick_loop::window:
        return "window";
    case codec::quick_loop::bmi2:
        return "bmi2";
    case codec::quick_loop::portable:
        // Leaves the switch for the final return, which also gives any value outside the
        // enumerators a name.
        break;
    }
    return "portable";
}

const char* conversion_name(codec::conversion choice)
{
    return choice == codec::conversion::widest ? "widest" : "narrow";
}

bytes from_hex(const std::string& hex)
{
    bytes data;
    std::string digits;
    for (const char c : hex) {
        if (c != ' ') {
            digits += c;
        }
    }
    // Checked after blanks are dropped, so "4 A" is one byte, while "4A B" has three digits and
    // throws.
    if (digits.size() % 2 != 0) {
        throw std::invalid_argument("odd number of hex digits: " + hex);
    }
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        data.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    }
    return data;
}

std::string to_hex(const bytes& data)
{
    std::string hex;
    for (const std::uint8_t b : data) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02X", b);
        if (!hex.empty()) {
            hex += ' ';
        }
        hex += digits;
    }
    return hex;
}

}  // namespace testing_support

namespace codec {

// Declared in the enum's own namespace because GoogleTest finds PrintTo by argument-dependent
// lookup.
void PrintTo(quick_loop loop, std::ostream* os)
{
    *os << testing_support::quick_loop_name(loop);
}

void PrintTo(conversion choice, std::ostream* os)
{
    *os << testing_support::conversion_name(choice);
}

}  // namespace codec
