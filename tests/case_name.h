// Readable names for the cases of a parameterised test: each case of such a
// test carries a `name`, which becomes its part of the test's name, and so
// of the name ctest runs it under. (Each case type's PrintTo prints the
// same name in a failure.)
#pragma once

#include <string>

#include <gtest/gtest.h>

namespace testing_support {

// For INSTANTIATE_TEST_SUITE_P(..., case_name<Case>).
template <class Case>
std::string case_name(const ::testing::TestParamInfo<Case>& test)
{
    return test.param.name;
}

}  // namespace testing_support
