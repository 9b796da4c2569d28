// Names for the cases of a parameterised test, taken from the cases themselves.
#ifndef VQR_TESTS_SUPPORT_CASE_NAMES_H
#define VQR_TESTS_SUPPORT_CASE_NAMES_H

#include <gtest/gtest.h>

#include <string>

namespace testing_support {

// The name generator of INSTANTIATE_TEST_SUITE_P for cases that carry their name in a
// member (a C string or a std::string of letters, digits and "_"): each case is named by
// it, e.g. testing_support::namedBy(&OpenCase::label).
template <typename Case, typename Text>
auto namedBy(Text Case::*member) {
  return [member](const ::testing::TestParamInfo<Case>& info) {
    return std::string(info.param.*member);
  };
}

}  // namespace testing_support

#endif  // VQR_TESTS_SUPPORT_CASE_NAMES_H
