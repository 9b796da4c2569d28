// DT::date as a value: arithmetic with intervals, ordering, the date array conversions and
// the library's self-test.
#include <gtest/gtest.h>

#include <climits>
#include <iostream>
#include <string>

#include "datetime/datetime.h"
#include "locales.h"
#include "microseconds.h"

namespace {

using dt_test::kDay;
using dt_test::kJan2000;

// An undefined date holds the count -1 and addition makes no exception for it, so -1 + 3 gives 2,
// an ordinary date. Count 0 is 1 March of year 0.
TEST(DateArithmetic, UndefinedPlusThreeIsDefined) {
  DT::date const d = DT::date() + 3;
  EXPECT_TRUE(d.good());
  EXPECT_EQ(d.count(), 2);
  EXPECT_EQ(d.getstr(6), "01.03.0000 00:00:00.000002");
}

// The instants lie 1.5 s apart across a year's end. The difference is signed, so swapping the
// operands negates it, and adding a - b to b restores a exactly.
TEST(DateArithmetic, DifferenceIsAnIntervalThatAddsBack) {
  DT::date const a("1 jan 2000 0:0:0"), b("31.12.1999 23:59:58.5");
  DT::time const diff = a - b;
  EXPECT_EQ(static_cast<long long>(diff), 1500000);
  EXPECT_EQ(diff.get(), "1.5s");
  EXPECT_TRUE(b + diff == a);
  EXPECT_EQ(static_cast<long long>(b - a), -1500000);
}

TEST(DateArithmetic, EveryOperandTypeAddsMicroseconds) {
  DT::date d(kJan2000);
  d += DT::time(kDay);
  d += 10LL;
  d += -3;  // the int widens with its sign
  EXPECT_EQ(d.count(), kJan2000 + kDay + 7);
  EXPECT_EQ((DT::date(100) + DT::time(-1)).count(), 99);
  EXPECT_EQ((DT::date(100) + 5LL).count(), 105);
  EXPECT_EQ((DT::date(100) + (-5)).count(), 95);
  // January has 31 days and February 29 in the leap year 2000, so 60 days lead to 1 March.
  EXPECT_EQ((DT::date(kJan2000) + DT::time(60 * kDay)).getstr(0), "01.03.2000 00:00:00");
}

// Order follows the raw count: the -1 of an undefined date lies below 0. Unlike a NaN, an
// undefined date equals another undefined one.
TEST(DateOrder, UndefinedOrdersBeforeEveryDefined) {
  DT::date const undefined, epoch(0LL), later(kJan2000);
  EXPECT_TRUE(undefined <= epoch);
  EXPECT_TRUE(undefined < epoch);
  EXPECT_FALSE(undefined >= epoch);
  EXPECT_TRUE(later >= epoch);
  EXPECT_TRUE(later > epoch);
  EXPECT_TRUE(epoch <= epoch && epoch >= epoch);
  EXPECT_TRUE(undefined != epoch);
  EXPECT_TRUE(DT::date() == undefined);
}

struct ArrayCase {
  // Day, month, year, hour, minute, second, microsecond, the order that setnc reads and getnc
  // writes.
  int fields[DT::dateFields];
  long long count;
};

std::ostream& operator<<(std::ostream& out, ArrayCase const& c) {
  return out << c.fields[0] << '.' << c.fields[1] << '.' << c.fields[2] << ' ' << c.fields[3] << ':'
             << c.fields[4] << ':' << c.fields[5] << '.' << c.fields[6];
}

// Both directions through 64-bit minute counts, past the year 4083 and far beyond.
class DateArray : public testing::TestWithParam<ArrayCase> {};

TEST_P(DateArray, SetncAndGetncAgree) {
  DT::date d;
  d.setnc(GetParam().fields);
  EXPECT_EQ(d.count(), GetParam().count);
  int back[DT::dateFields] = {};
  DT::date(GetParam().count).getnc(back);
  for (int i = 0; i < DT::dateFields; ++i) EXPECT_EQ(back[i], GetParam().fields[i]) << i;
  int viaGet[DT::dateFields] = {};
  EXPECT_TRUE(DT::date(GetParam().count).get(viaGet));
  EXPECT_EQ(viaGet[2], GetParam().fields[2]);
}

// 2147483648 minutes is the first count past a signed 32-bit int: it falls on 02:08:00, and one
// microsecond less gives 02:07:59.999999. In the second 2000 row, 12:30:15.5 is 45015.5 s after
// midnight.
INSTANTIATE_TEST_SUITE_P(
    Arrays, DateArray,
    testing::Values(ArrayCase{{1, 3, 0, 0, 0, 0, 0}, 0},
                    ArrayCase{{1, 1, 2000, 0, 0, 0, 0}, kJan2000},
                    ArrayCase{{1, 1, 2000, 12, 30, 15, 500000}, kJan2000 + 45015500000LL},
                    ArrayCase{{24, 3, 4083, 2, 7, 59, 999999}, 2147483648LL * 60000000 - 1},
                    ArrayCase{{24, 3, 4083, 2, 8, 0, 0}, 2147483648LL * 60000000},
                    ArrayCase{{1, 1, 9999, 0, 0, 0, 0}, 3652000LL * kDay},
                    ArrayCase{{10, 3, 292277, 4, 0, 54, 775807}, LLONG_MAX}));

// A microsecond field of 1000000 is a whole second, so 23:59:59 rolls over to midnight and takes
// day, month and year with it.
TEST(DateArray, SetncCarriesRoundedMicrosecondIntoNextSecond) {
  int const fields[DT::dateFields] = {31, 12, 1999, 23, 59, 59, 1000000};
  DT::date d;
  d.setnc(fields);
  EXPECT_EQ(d.count(), kJan2000);
}

TEST(DateSelfTest, PrintsUndefinedStatesAndSizes) {
  testing::internal::CaptureStdout();
  date_test();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "-ta\n-ta\n-tc\n-tc\n8 8\n");
}

TEST(DateSelfTest, OutputIgnoresLocale) {
  // std::cout keeps its own locale when the global one changes, so both are set. It gets the old
  // one back before the check, the global one when grouping is destroyed.
  std::locale const previous = std::cout.imbue(dt_test::groupingLocale());
  dt_test::GlobalGroupingLocale grouping;
  testing::internal::CaptureStdout();
  date_test();
  std::string const out = testing::internal::GetCapturedStdout();
  std::cout.imbue(previous);
  EXPECT_EQ(out, "-ta\n-ta\n-tc\n-tc\n8 8\n");
}

// A date is one 64-bit count of microseconds, copied and passed as cheaply as one.
static_assert(sizeof(DT::date) == 8);

}  // namespace
