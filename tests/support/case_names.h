// Names for the cases of a parameterised test, taken from the cases themselves, and the
// way each case is printed in gtest's test list and failure messages.
#ifndef VQR_TESTS_SUPPORT_CASE_NAMES_H
#define VQR_TESTS_SUPPORT_CASE_NAMES_H

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <type_traits>
#include <utility>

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

namespace case_printing {

template <typename Case, typename = void>
struct HasLabel : std::false_type {};
template <typename Case>
struct HasLabel<Case, std::void_t<decltype(std::declval<const Case&>().label)>> : std::true_type {};

template <typename Case, typename = void>
struct HasName : std::false_type {};
template <typename Case>
struct HasName<Case, std::void_t<decltype(std::declval<const Case&>().name)>> : std::true_type {};

template <typename Case>
constexpr bool carriesItsName = HasLabel<Case>::value || HasName<Case>::value;

// gtest prints a test's parameter through an operator<< that argument-dependent lookup
// finds, and as raw bytes (padding included) where it finds none. A test file whose case
// structs carry their name in a `label` or `name` member declares
//   using testing_support::case_printing::operator<<;
// in the namespace of those structs, and each such case prints as its name: the lookup
// searches that namespace, and the declaration makes this template one of its members.
template <typename Case, typename = std::enable_if_t<carriesItsName<Case>>>
std::ostream& operator<<(std::ostream& out, const Case& c) {
  if constexpr (HasLabel<Case>::value) {
    return out << c.label;
  } else {
    return out << c.name;
  }
}

}  // namespace case_printing

// A case without a name prints the values that tell it apart, each as gtest prints it
// (strings quoted and escaped), separated by ", ":
//   void PrintTo(const DateCase& c, std::ostream* os) { testing_support::printValues(os, c.date,
//   c.time); }
template <typename... Values>
void printValues(std::ostream* os, const Values&... values) {
  const char* separator = "";
  ((*os << separator << ::testing::PrintToString(values), separator = ", "), ...);
}

}  // namespace testing_support

#endif  // VQR_TESTS_SUPPORT_CASE_NAMES_H
