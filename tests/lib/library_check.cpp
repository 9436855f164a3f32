/*
 * Works out what the library must return for a src and tells the first difference as text, with an
 * empty string for agreement. expected_of runs the reference decoder and applies the read limit to
 * its result. disagreement holds nib_stream_info to that expectation first, then calls nib_decode
 * at several values of dst_cap, where result_fault judges the returned values and the guard bytes
 * show writes past the end.
 */
#include "tests/lib/library_check.h"

#include <algorithm>
#include <sstream>

#include "codec/nibble_buffer.h"
#include "encoder/nibble_string.h"
#include "lib/status_of.h"
#include "tests/reference/reference_decoder.h"
#include "tests/reference_status.h"

namespace library_support {
namespace {

constexpr std::uint8_t GUARD = 0xA5;
constexpr std::size_t GUARD_BYTES = 64;

// One call at one dst_cap, into a buffer of guard bytes.
std::string disagreement_at(void* workspace, const bytes& src, const expectation& expected, std::size_t dst_cap)
{
    // The guard bytes also keep dst from being empty, so nib_decode gets a real pointer even at a
    // dst_cap of 0.
    bytes dst(dst_cap + GUARD_BYTES, GUARD);
    // Neither size may keep this value on a refusal: result_fault wants 0 for both, so a call that
    // leaves them unwritten is a fault.
    std::size_t dst_len = 12345;
    std::size_t src_used = 12345;
    const nib_status status = nib_decode(workspace, src.data(), src.size(), dst.data(), dst_cap, &dst_len, &src_used);
    if (std::string fault = result_fault(expected, dst_cap, status, dst_len, src_used, dst.data()); !fault.empty()) {
        return fault;
    }
    if (!std::all_of(dst.begin() + static_cast<std::ptrdiff_t>(dst_cap), dst.end(),
                     [](std::uint8_t b) { return b == GUARD; })) {
        return "bytes written past dst_cap";
    }
    return "";
}

}  // namespace

// Only the first READ_LIMIT bytes go to the reference decoder; of what lies beyond them, just the
// next nibble can matter, as a possible end marker.
expectation expected_of(const bytes& src)
{
    const bool goes_on = src.size() > static_cast<std::size_t>(codec::READ_LIMIT);
    const std::size_t n = goes_on ? static_cast<std::size_t>(codec::READ_LIMIT) : src.size();
    const reference::result decoded =
        reference::decode(bytes(src.begin(), src.begin() + static_cast<std::ptrdiff_t>(n)));
    // A corrupt stream is refused for its own fault before the read limit is considered, so
    // NIB_NO_END_MARKER is given only where the bytes up to the limit decode.
    if (decoded.status != reference::status::ok) {
        return {lib::status_of(testing_support::codec_status(decoded.status)), {}, 0, NIB_END_MARKER};
    }
    const auto nibbles = static_cast<std::int64_t>(2 * n);
    // decoded.end counts nibbles: below the input's count it is the end marker's index, equal to
    // it the last token ended exactly there, and above it the input cut a token short.
    const bool has_end_marker = decoded.end < nibbles;
    // A stream whose last token ends at the limit ends there when the
    // next nibble, the high one of the byte after it, is an end marker.
    const bool ends_at_the_limit = goes_on && decoded.end == nibbles && (src[n] >> 4) == 0;
    if (goes_on && !has_end_marker && !ends_at_the_limit) {
        return {NIB_NO_END_MARKER, {}, 0, NIB_END_READ_LIMIT};
    }
    // The byte that holds the marker counts as used whichever half it is in: a marker at nibble 5
    // or at nibble 4 gives 3 bytes.
    const std::size_t used = has_end_marker      ? static_cast<std::size_t>(decoded.end / 2 + 1)
                             : ends_at_the_limit ? n + 1
                                                 : n;
    const nib_stream_end end = has_end_marker || ends_at_the_limit ? NIB_END_MARKER
                               : decoded.end > nibbles             ? NIB_END_INSIDE_TOKEN
                                                                   : NIB_END_AT_TOKEN;
    return {NIB_OK, encoder::to_bytes(decoded.nibbles), used, end};
}

std::string result_fault(const expectation& expected, std::size_t dst_cap, nib_status status, std::size_t dst_len,
                         std::size_t src_used, const std::uint8_t* dst)
{
    // A corrupt stream keeps its own status however small dst_cap is. With 3 bytes of output and a
    // dst_cap of 2, NIB_DST_TOO_SMALL is wanted, and both sizes at 0.
    const bool fits = expected.status != NIB_OK || expected.output.size() <= dst_cap;
    const nib_status wanted = fits ? expected.status : NIB_DST_TOO_SMALL;
    const bool decoded = wanted == NIB_OK;
    std::ostringstream fault;
    if (status != wanted) {
        fault << "status " << status << " (" << nib_status_string(status) << "), wanted " << wanted;
    } else if (dst_len != (decoded ? expected.output.size() : 0)) {
        fault << "dst_len " << dst_len << ", wanted " << (decoded ? expected.output.size() : 0);
    } else if (src_used != (decoded ? expected.src_used : 0)) {
        // Compared last, once dst_len is known to match, so that no more of dst is read than the
        // call reported writing.
        fault << "src_used " << src_used << ", wanted " << (decoded ? expected.src_used : 0);
    } else if (decoded && !std::equal(expected.output.begin(), expected.output.end(), dst)) {
        fault << "the decoded bytes differ from the reference decoder's";
    }
    return fault.str();
}

namespace {

// What nib_stream_info told otherwise than `expected`, or "".
std::string info_disagreement(const bytes& src, const expectation& expected)
{
    nib_stream_facts facts{99, 99, 99, NIB_END_INSIDE_TOKEN};
    const nib_status status = nib_stream_info(src.data(), src.size(), &facts);
    const bool decoded = expected.status == NIB_OK;
    // On a refusal the three sizes must be 0. Otherwise the trailing size is what src has left: 4
    // bytes with 3 used give 1.
    const nib_stream_facts wanted{decoded ? expected.output.size() : 0, expected.src_used,
                                  decoded ? src.size() - expected.src_used : 0,
                                  decoded || expected.status == NIB_NO_END_MARKER ? expected.end : NIB_END_MARKER};
    std::ostringstream fault;
    if (status != expected.status) {
        fault << "status " << status << ", wanted " << expected.status;
    } else if (facts.decoded_size != wanted.decoded_size || facts.stream_size != wanted.stream_size ||
               facts.trailing_size != wanted.trailing_size || facts.end != wanted.end) {
        fault << "facts " << facts.decoded_size << "/" << facts.stream_size << "/" << facts.trailing_size << "/"
              << facts.end << ", wanted " << wanted.decoded_size << "/" << wanted.stream_size << "/"
              << wanted.trailing_size << "/" << wanted.end;
    } else {
        return "";
    }
    return "nib_stream_info: " + fault.str();
}

}  // namespace

std::string disagreement(void* workspace, const bytes& src, const expectation& expected)
{
    if (std::string fault = info_disagreement(src, expected); !fault.empty()) {
        return fault;
    }
    // The calls share one workspace, so what one of them leaves in it, even after a dst_cap that
    // was too small, must not change the next result.
    return fault_at_each_dst_cap(
        expected, [&](std::size_t dst_cap) { return disagreement_at(workspace, src, expected, dst_cap); });
}

}  // namespace library_support
