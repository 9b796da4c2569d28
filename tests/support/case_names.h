// Names for the cases of a parameterised test, taken from the cases themselves, and the
// way each case is printed in gtest's test list and failure messages.
#ifndef VQR_TESTS_SUPPORT_CASE_NAMES_H
#define VQR_TESTS_SUPPORT_CASE_NAMES_H

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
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

// The values given, each as gtest prints it (strings quoted and escaped), separated by
// ", ": how a case's fields() print.
template <typename... Values>
void printValues(std::ostream* os, const Values&... values) {
  const char* separator = "";
  ((*os << separator << ::testing::PrintToString(values), separator = ", "), ...);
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

template <typename Case, typename = void>
struct HasFields : std::false_type {};
template <typename Case>
struct HasFields<Case, std::void_t<decltype(std::declval<const Case&>().fields())>>
    : std::true_type {};

template <typename Case>
constexpr bool printable = HasFields<Case>::value || HasLabel<Case>::value || HasName<Case>::value;

// gtest prints a test's parameter through an operator<< that argument-dependent lookup
// finds, and as raw bytes (padding included) where it finds none. A test file whose case
// structs carry their name in a `label` or `name` member, or list the values that tell
// them apart in a `fields()` member,
//   struct DateCase {
//     const char* date;
//     const char* time;
//     double expected;
//     auto fields() const { return std::tie(date, time); }
//   };
// declares
//   using testing_support::case_printing::operator<<;
// in the namespace of those structs: each case prints as its fields, each as gtest prints
// it (strings quoted and escaped) separated by ", ", or else as its name. The lookup
// searches that namespace, and the declaration makes this template one of its members.
// A PrintTo of its own is left for a type that needs a form of its own.
template <typename Case, typename = std::enable_if_t<printable<Case>>>
std::ostream& operator<<(std::ostream& out, const Case& c) {
  if constexpr (HasFields<Case>::value) {
    std::apply([&out](const auto&... values) { printValues(&out, values...); }, c.fields());
    return out;
  } else if constexpr (HasLabel<Case>::value) {
    return out << c.label;
  } else {
    return out << c.name;
  }
}

}  // namespace case_printing

}  // namespace testing_support

#endif  // VQR_TESTS_SUPPORT_CASE_NAMES_H
