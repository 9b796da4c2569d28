// The calendar functions: fixed points, and every day of the years 1 to 9999 against a
// plain month-length count.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <sstream>
#include <string>

#include "datetime/datetime.h"
#include "microseconds.h"

namespace {

using dt_test::kDay;

// Checks the conversions between calendar dates, day numbers and microsecond counts. Day number 0
// is 1 March of year 0, and a count is the day number times kDay plus the time of day. Fixed
// points and the ends of the domains come first; then two sweeps carry a running day number
// through the years and compare the library with isLeap and daysIn, which use nothing from it. The
// sweeps pass their results through Mismatches and check its total at the end, so the running
// number must advance by exactly one day or one year per step.
struct Day {
  int d, m, y;
  int n;  // day number
};

// Lets the test framework print a failing case as a readable date instead of raw bytes.
std::ostream& operator<<(std::ostream& out, Day const& c) {
  return out << c.d << '.' << c.m << '.' << c.y << " = " << c.n;
}

class CalendarFixedPoint : public testing::TestWithParam<Day> {};

TEST_P(CalendarFixedPoint, BothDayNumbersAndTheInverse) {
  Day const& c = GetParam();
  // The order is day, month, year, the same order in which dmyDate fills its array.
  int const fields[3] = {c.d, c.m, c.y};
  EXPECT_EQ(DT::absDay(c.d, c.m, c.y), c.n);
  EXPECT_EQ(DT::absDay(fields), c.n);
  int back[3] = {};
  DT::dmyDate(back, c.n);
  EXPECT_EQ(back[0], c.d);
  EXPECT_EQ(back[1], c.m);
  EXPECT_EQ(back[2], c.y);
}

// The Gregorian calendar repeats after 146097 days, so 29 February 400 is the last day of the
// first cycle and 1 March 400 starts the second. The last two days are where a 32-bit count of
// minutes and a 64-bit count of microseconds end.
INSTANTIATE_TEST_SUITE_P(Days, CalendarFixedPoint,
                         testing::Values(Day{1, 3, 0, 0}, Day{1, 1, 1, 306},
                                         Day{1, 1, 1970, 719468}, Day{1, 1, 2000, 730425},
                                         Day{29, 2, 2000, 730484}, Day{31, 12, 1999, 730424},
                                         Day{29, 2, 400, 146096}, Day{1, 3, 400, 146097},
                                         Day{24, 3, 4083, 1491308}, Day{10, 3, 292277, 106751991}));

// The day is not checked against the month but simply counted on: February 2001 has 28 days, so
// the 31st is three days past its end.
TEST(CalendarAbsDay, DayPastMonthEndIsDayOfLaterMonth) {
  int const feb31[3] = {31, 2, 2001};
  int const mar3[3] = {3, 3, 2001};
  EXPECT_EQ(DT::absDay(31, 2, 2001), DT::absDay(3, 3, 2001));
  EXPECT_EQ(DT::absDay(feb31), DT::absDay(mar3));
}

// Days count from 1. In 2000, 1 March is 31 + 29 + 1 = 61; 1900 is not a leap year, so there it is
// 60.
TEST(CalendarRelDay, OrdinalDays) {
  EXPECT_EQ(DT::relDay(1, 1, 2000), 1);
  EXPECT_EQ(DT::relDay(1, 3, 2000), 61);
  EXPECT_EQ(DT::relDay(1, 3, 1900), 60);
  EXPECT_EQ(DT::relDay(1, 3, 2001), 60);
  EXPECT_EQ(DT::relDay(31, 12, 2000), 366);
  EXPECT_EQ(DT::relDay(31, 12, 2001), 365);
}

// Day 0 gives 31 December and the day after the year's last gives 1 January. No year is returned,
// so the caller has to notice the wrap itself.
TEST(CalendarDmDate, DayOfYearWrapsAround) {
  struct {
    int n, y, d, m;
  } const cases[] = {{1, 2000, 1, 1},   {60, 2000, 29, 2},   {60, 2001, 1, 3},
                     {0, 2001, 31, 12}, {366, 2000, 31, 12}, {366, 2001, 1, 1},
                     {367, 2000, 1, 1}, {365, 1900, 31, 12}};
  for (auto const& c : cases) {
    int d = 0, m = 0;
    DT::dmDate(c.n, c.y, d, m);
    EXPECT_EQ(d, c.d) << c.n << " of " << c.y;
    EXPECT_EQ(m, c.m) << c.n << " of " << c.y;
  }
}

// Month 14 of 2003 is February 2004, with 29 days, and month 26 of 1998 is February 2000. Month 24
// of 2000 is December 2001, not a month 0 of the year after.
TEST(CalendarLMonth, MonthsAboveTwelveCountIntoLaterYears) {
  EXPECT_EQ(DT::lMonth(2, 1900), 28);
  EXPECT_EQ(DT::lMonth(2, 2000), 29);
  EXPECT_EQ(DT::lMonth(2, 2023), 28);
  EXPECT_EQ(DT::lMonth(4, 2000), 30);
  EXPECT_EQ(DT::lMonth(13, 2000), 31);
  EXPECT_EQ(DT::lMonth(14, 2000), 28);
  EXPECT_EQ(DT::lMonth(14, 2003), 29);
  EXPECT_EQ(DT::lMonth(26, 1998), 29);
  EXPECT_EQ(DT::lMonth(24, 2000), 31);
}

// The last days of the stated domains: both day-number forms agree up to the last year,
// the inverse gives the day back, and no result leaves its stated range (an overflow
// inside a domain would show as a wrong or negative value here).
TEST(CalendarDomain, EndsOfEachFunctionsDomain) {
  int const last[3] = {31, 12, DT::maxYear};
  int const n = DT::absDay(31, 12, DT::maxYear);
  EXPECT_EQ(DT::absDay(last), n);
  EXPECT_EQ(n, 1826212805);
  int back[3] = {};
  DT::dmyDate(back, n);
  EXPECT_EQ(back[0], 31);
  EXPECT_EQ(back[1], 12);
  EXPECT_EQ(back[2], DT::maxYear);
  // Year 0 counts as a leap year, so its January and February put 31 + 29 days before day 0.
  EXPECT_EQ(DT::absDay(1, 1, 0), -60);

  DT::dmyDate(back, INT_MAX);  // the last day number: 5879610, past the other domains
  EXPECT_EQ(back[2], 5879610);
  EXPECT_TRUE(back[0] >= 1 && back[0] <= 31 && back[1] >= 1 && back[1] <= 12);

  EXPECT_EQ(DT::relDay(31, 12, DT::maxYear), 366);  // 5000000 is a leap year
  int d = 0, m = 0;
  // A day of year this large has no fixed expected date; the test asks only for a day and month
  // that can exist.
  DT::dmDate(INT_MAX, DT::maxYear, d, m);
  EXPECT_TRUE(d >= 1 && d <= 31 && m >= 1 && m <= 12);
  DT::dmDate(366, DT::maxYear, d, m);
  EXPECT_EQ(d, 31);
  EXPECT_EQ(m, 12);
  EXPECT_EQ(DT::lMonth(2, DT::maxYear), 29);
  int const far = DT::lMonth(INT_MAX, DT::maxYear);
  EXPECT_TRUE(far >= 28 && far <= 31);
}

// The one Unix-epoch constant is the count the parser gives 1 January 1970.
TEST(CalendarDomain, UnixEpochIsFirstOfJanuary1970) {
  EXPECT_EQ(DT::date("1 jan 1970 0:0:0").count(), DT::unixEpoch);
  // Day 719468 times the microseconds in a day.
  EXPECT_EQ(DT::absDay(1, 1, 1970) * kDay, DT::unixEpoch);
}

// The proleptic Gregorian calendar, by its rules and nothing else.
bool isLeap(int y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

// The month must be 1 to 12, since it indexes the table without a check.
int daysIn(int m, int y) {
  static int const days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// Collects mismatches of a long sweep, reporting the first few in full.
class Mismatches {
 public:
  void check(bool ok, int d, int m, int y, char const* what) {
    if (ok) return;
    // ADD_FAILURE does not stop the test, so the sweep runs on. From the eleventh mismatch on they
    // are only counted, because one fault could otherwise print millions of lines.
    if (++count_ <= 10) ADD_FAILURE() << what << " at " << d << '.' << m << '.' << y;
  }
  int count() const { return count_; }

 private:
  int count_ = 0;
};

TEST(CalendarSweep, EveryDayOfYearsOneTo9999) {
  Mismatches bad;
  int n = 306;  // 1 January 0001
  for (int y = 1; y <= 9999; ++y) {
    int ordinal = 0;
    for (int m = 1; m <= 12; ++m) {
      int const length = daysIn(m, y);
      bad.check(DT::lMonth(m, y) == length, 1, m, y, "lMonth");
      // The same month counted from the year before, which for y = 1 starts in year 0.
      bad.check(DT::lMonth(m + 12, y - 1) == length, 1, m, y, "lMonth of m + 12");
      // The day number advances with the day and is not reset for a month or year, so a wrong
      // month length would shift every later comparison.
      for (int d = 1; d <= length; ++d, ++n) {
        ++ordinal;
        int const fields[3] = {d, m, y};
        bad.check(DT::absDay(d, m, y) == n, d, m, y, "absDay(d, m, y)");
        bad.check(DT::absDay(fields) == n, d, m, y, "absDay(array)");
        int back[3] = {};
        DT::dmyDate(back, n);
        bad.check(back[0] == d && back[1] == m && back[2] == y, d, m, y, "dmyDate");
        bad.check(DT::relDay(d, m, y) == ordinal, d, m, y, "relDay");
        int dd = 0, mm = 0;
        DT::dmDate(ordinal, y, dd, mm);
        bad.check(dd == d && mm == m, d, m, y, "dmDate");
      }
    }
    // Ordinal now holds the year's length, 365 or 366, so ordinal + 1 is the first day past the
    // year.
    int dd = 0, mm = 0;
    DT::dmDate(0, y, dd, mm);
    bad.check(dd == 31 && mm == 12, 0, 0, y, "dmDate of day 0");
    DT::dmDate(ordinal + 1, y, dd, mm);
    bad.check(dd == 1 && mm == 1, 0, 0, y, "dmDate past the year");
  }
  EXPECT_EQ(bad.count(), 0);
  // 9999 years of 365 days and 2424 leap days.
  EXPECT_EQ(n, 306 + 9999 * 365 + 2424);
}

// A text made without the library, and the count it stands for.
std::string dateText(int d, int m, int y, int hour, int minute, int second, int micro) {
  // Years up to 9999 give 26 characters and the terminating null.
  char text[40];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d.%06d", d, m, y, hour, minute,
                second, micro);
  return text;
}

TEST(CalendarSweep, InstantsOfEveryYearReadAndWriteBack) {
  struct {
    int hour, minute, second, micro;
  } const clocks[] = {{0, 0, 0, 0}, {12, 34, 56, 789012}, {23, 59, 59, 999999}};
  Mismatches bad;
  int n = 306;
  for (int y = 1; y <= 9999; ++y) {
    // 1 January, the last day of February and 31 December.
    int const days[3][3] = {
        {1, 1, n}, {daysIn(2, y), 2, n + 30 + daysIn(2, y)}, {31, 12, n + (isLeap(y) ? 365 : 364)}};
    // Each date goes with one clock time: midnight on 1 January, midday at the end of February,
    // and the last microsecond of the year on 31 December. In year 1 the middle date is day 306 +
    // 30 + 28 = 364.
    for (int i = 0; i < 3; ++i) {
      auto const& c = clocks[i];
      int const d = days[i][0], m = days[i][1];
      std::string const text = dateText(d, m, y, c.hour, c.minute, c.second, c.micro);
      // The 60LL makes the time of day a 64-bit value; 86399 seconds times 1000000 would not fit
      // in 32 bits.
      long long const count =
          days[i][2] * kDay + ((c.hour * 60LL + c.minute) * 60 + c.second) * 1000000 + c.micro;
      DT::date date;
      bad.check(date.set(text) && date.count() == count, d, m, y, "set");
      bad.check(DT::date(count).getstr(6) == text, d, m, y, "getstr");
      // The array holds day, month, year, hour, minute, second and microsecond, and setnc below
      // takes it back in the same order.
      int fields[DT::dateFields] = {};
      DT::date(count).getnc(fields);
      bad.check(fields[0] == d && fields[1] == m && fields[2] == y && fields[3] == c.hour &&
                    fields[4] == c.minute && fields[5] == c.second && fields[6] == c.micro,
                d, m, y, "getnc");
      DT::date fromFields;
      fromFields.setnc(fields);
      bad.check(fromFields.count() == count, d, m, y, "setnc");
    }
    n += isLeap(y) ? 366 : 365;
  }
  EXPECT_EQ(bad.count(), 0);
}

}  // namespace
