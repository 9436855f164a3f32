// The stream that nib_encode makes of some data, for the tests that decode
// one: a failure to encode fails the test.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "nibdec.h"

namespace library_support {

inline std::vector<std::uint8_t> encoded(const std::vector<std::uint8_t>& data)
{
    std::vector<std::uint8_t> stream(nib_encode_bound(data.size()));
    std::size_t size = 0;
    EXPECT_EQ(nib_encode(data.data(), data.size(), stream.data(), stream.size(), &size), NIB_OK);
    stream.resize(size);
    return stream;
}

}  // namespace library_support
