// Instants and durations in the microseconds that DT::date counts, for the tests of
// more than one file.
#ifndef VQR_TESTS_DATETIME_MICROSECONDS_H
#define VQR_TESTS_DATETIME_MICROSECONDS_H

namespace dt_test {

constexpr long long kDay = 86400000000LL;
constexpr long long kJan2000 = 63108720000000000LL;  // 1 January 2000 00:00:00

}  // namespace dt_test

#endif  // VQR_TESTS_DATETIME_MICROSECONDS_H
