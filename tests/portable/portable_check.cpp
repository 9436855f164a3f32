#include "tests/portable/portable_check.h"

#include <algorithm>
#include <cstring>
#include <sstream>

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

    const bool fits = expected.status != NIB_OK || expected.output.size() <= dst_cap;
    const nib_status wanted = fits ? expected.status : NIB_DST_TOO_SMALL;
    const bool decoded = wanted == NIB_OK;
    std::ostringstream fault;
    if (status != wanted) {
        fault << "status " << status << " (" << nib_status_string(status) << "), wanted " << wanted;
    } else if (dst_len != (decoded ? expected.output.size() : 0)) {
        fault << "dst_len " << dst_len << ", wanted " << (decoded ? expected.output.size() : 0);
    } else if (src_used != (decoded ? expected.src_used : 0)) {
        fault << "src_used " << src_used << ", wanted " << (decoded ? expected.src_used : 0);
    } else if (decoded && !std::equal(expected.output.begin(), expected.output.end(), out.data())) {
        fault << "the decoded bytes differ from the reference decoder's";
    } else if (out.data()[dst_cap] != DST_FILL || out.changed_canaries() != 0) {
        fault << "bytes written past dst + dst_cap";
    } else if (!std::equal(src.begin(), src.end(), src_copy) || in.changed_canaries() != 0) {
        fault << "src or the bytes around it changed";
    } else {
        return "";
    }
    return "dst_cap " + std::to_string(dst_cap) + ": " + fault.str();
}

}  // namespace

std::string disagreement(const bytes& src, const library_support::expectation& expected)
{
    const std::size_t size = expected.output.size();
    for (const std::size_t dst_cap : {size, size == 0 ? 0 : size - 1, size + 70000}) {
        if (std::string fault = disagreement_at(src, expected, dst_cap); !fault.empty()) {
            return fault;
        }
    }
    return "";
}

}  // namespace portable_support
