#include "tests/codec_run.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "codec/nibble_buffer.h"

namespace testing_support {

codec::decode_status split_and_decode(const bytes& input)
{
    if (input.size() > static_cast<std::size_t>(codec::READ_LIMIT)) {
        throw std::invalid_argument("input over READ_LIMIT");
    }
    codec::reset_buffers();
    std::copy(input.begin(), input.end(), codec::in_buf);
    codec::split_nibbles(static_cast<std::int32_t>(input.size()));
    return codec::decode_stream();
}

decoded decode_bytes(const bytes& input)
{
    const codec::decode_status status = split_and_decode(input);
    if (status != codec::decode_status::ok) {
        return {status, {}};
    }
    const std::int32_t m = codec::pack_nibbles();
    return {status, bytes(codec::out_buf, codec::out_buf + m)};
}

std::vector<codec::quick_loop> quick_loops_here()
{
    std::vector<codec::quick_loop> loops{codec::quick_loop::portable};
    if (codec::has_bmi2_quick_loop()) {
        loops.push_back(codec::quick_loop::bmi2);
    }
    if (codec::has_window_loop()) {
        loops.push_back(codec::quick_loop::best_for_this_processor);
    }
    return loops;
}

const char* quick_loop_name(codec::quick_loop loop)
{
    switch (loop) {
    case codec::quick_loop::best_for_this_processor:
        return "best_for_this_processor";
    case codec::quick_loop::bmi2:
        return "bmi2";
    case codec::quick_loop::portable:
        break;
    }
    return "portable";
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
