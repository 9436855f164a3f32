#include "tests/portable/portable_check.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "nibdec.h"
#include "nibdec_packed.h"
#include "tests/lib/guarded_memory.h"

namespace portable_support {
namespace {

constexpr std::uint8_t DST_FILL = 0xA5;

// One call at one dst_cap. src sits at the end of its block, dst at the
// start of its own, so that a read past src + src_len or a write past
// dst + dst_cap lands on a canary or a guard page.
std::string disagreement_at(const bytes& src, const library_support::expectation& expected, std::size_t dst_cap)
{
    library_support::guarded_memory in(std::max<std::size_t>(src.size(), 1), 0, 0x5A);
    std::uint8_t* const src_copy = in.data() + in.size() - src.size();
    if (!src.empty()) {
        std::memcpy(src_copy, src.data(), src.size());
    }
    library_support::guarded_memory out(dst_cap + 1, 0, DST_FILL);
    std::size_t dst_len = 12345;
    std::size_t src_used = 12345;
    const nib_status status = nib_decode_packed(src_copy, src.size(), out.data(), dst_cap, &dst_len, &src_used);
    if (std::string fault = library_support::result_fault(expected, dst_cap, status, dst_len, src_used, out.data());
        !fault.empty()) {
        return fault;
    }
    if (out.data()[dst_cap] != DST_FILL || out.changed_canaries() != 0) {
        return "bytes written past dst + dst_cap";
    }
    if (!std::equal(src.begin(), src.end(), src_copy) || in.changed_canaries() != 0) {
        return "src or the bytes around it changed";
    }
    return "";
}

// nib_decode_packed in place, in a buffer of `size` bytes that ends with
// src: its status, and where wanted, its output and src_used.
std::string in_place_at(const bytes& src, std::size_t size, nib_status wanted,
                        const library_support::expectation& expected)
{
    library_support::guarded_memory buffer(std::max<std::size_t>(size, 1), 0, DST_FILL);
    std::uint8_t* const stream = buffer.data() + size - src.size();
    if (!src.empty()) {
        std::memcpy(stream, src.data(), src.size());
    }
    std::size_t dst_len = 12345;
    std::size_t src_used = 12345;
    const nib_status status = nib_decode_packed(stream, src.size(), buffer.data(), size, &dst_len, &src_used);
    std::ostringstream fault;
    if (status != wanted) {
        fault << "status " << status << " (" << nib_status_string(status) << "), wanted " << wanted;
    } else if (wanted == NIB_OK && (dst_len != expected.output.size() || src_used != expected.src_used)) {
        fault << "dst_len " << dst_len << ", src_used " << src_used;
    } else if (wanted == NIB_OK && !std::equal(expected.output.begin(), expected.output.end(), buffer.data())) {
        fault << "the decoded bytes differ from the reference decoder's";
    } else if (wanted != NIB_OK && (dst_len != 0 || src_used != 0)) {
        fault << "dst_len " << dst_len << ", src_used " << src_used << " on a refusal";
    } else if (buffer.changed_canaries() != 0) {
        fault << "bytes written outside the buffer";
    } else {
        return "";
    }
    return "in place in " + std::to_string(size) + " bytes: " + fault.str();
}

}  // namespace

std::string in_place_disagreement(const bytes& src, const library_support::expectation& expected)
{
    std::size_t margin = 12345;
    const nib_status status = nib_decode_margin(src.data(), src.size(), &margin);
    if (status != expected.status) {
        return "nib_decode_margin: status " + std::to_string(status) + ", wanted " + std::to_string(expected.status);
    }
    if (status != NIB_OK) {
        if (margin != 0) {
            return "nib_decode_margin: margin " + std::to_string(margin) + " on a refusal";
        }
        return in_place_at(src, std::max<std::size_t>(src.size(), 1), status, expected);
    }
    const std::size_t size = expected.output.size() + margin;
    if (size < src.size()) {
        return "nib_decode_margin: margin " + std::to_string(margin) + " leaves no room for the stream";
    }
    if (std::string fault = in_place_at(src, size, NIB_OK, expected); !fault.empty()) {
        return "margin " + std::to_string(margin) + ": " + fault;
    }
    // A byte less, where the stream still fits: refused, and where the
    // margin is 0, as the output no longer fits either.
    if (size > 0 && size - 1 >= src.size()) {
        const nib_status wanted = margin > 0 ? NIB_MARGIN_TOO_SMALL : NIB_DST_TOO_SMALL;
        if (std::string fault = in_place_at(src, size - 1, wanted, expected); !fault.empty()) {
            return "margin " + std::to_string(margin) + " less 1: " + fault;
        }
    }
    return "";
}

std::string disagreement(const bytes& src, const library_support::expectation& expected)
{
    return library_support::fault_at_each_dst_cap(
        expected, [&](std::size_t dst_cap) { return disagreement_at(src, expected, dst_cap); });
}

}  // namespace portable_support
