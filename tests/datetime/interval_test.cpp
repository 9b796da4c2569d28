// DT::time: the interval text form, the clock form and the stream operators.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>

#include "datetime/datetime.h"
#include "locales.h"
#include "support/case_names.h"

namespace {

using testing_support::case_printing::operator<<;

constexpr long long kSecond = 1000000;
constexpr long long kMax = std::numeric_limits<long long>::max();
// Its magnitude is kMax + 1, so negating it in a signed 64-bit integer overflows.
constexpr long long kMin = std::numeric_limits<long long>::min();

struct ParseCase {
  std::string text;
  long long value;  // microseconds
  // Holds a reference into this case, so the tuple must not outlive it. The expected value is left
  // out, as the text alone tells the cases apart.
  auto fields() const { return std::tie(text); }
};

// A value left from before, so that a refused text visibly resets the interval to 0.
class IntervalSet : public testing::TestWithParam<ParseCase> {
 protected:
  DT::time t{123};
};

// Two fixtures, so that accepted and refused texts each get their own test body and list of cases.
class IntervalAccepts : public IntervalSet {};
class IntervalRejects : public IntervalSet {};

TEST_P(IntervalAccepts, StoresTheSum) {
  EXPECT_TRUE(t.set(GetParam().text));
  EXPECT_EQ(static_cast<long long>(t), GetParam().value);
}

// The expected value is always 0 here, so the value in the refused cases is not read.
TEST_P(IntervalRejects, StoresZero) {
  EXPECT_FALSE(t.set(GetParam().text));
  EXPECT_EQ(static_cast<long long>(t), 0);
}

// A number without a unit counts as seconds, and components add up in any order, repeats included:
// "1m30" is 60 + 30 s, "5 6" is 11 s. Fractions round to the nearest microsecond: 1.23456789 gives
// 1234568, and 0.0000005 gives 1 but 0.0000004 gives 0. The largest total is 106751991 days, 4
// hours and 54.775807 s.
INSTANTIATE_TEST_SUITE_P(
    Texts, IntervalAccepts,
    testing::Values(
        ParseCase{"0", 0}, ParseCase{"5", 5 * kSecond}, ParseCase{"5s", 5 * kSecond},
        ParseCase{"1.5", 1500000}, ParseCase{"1.5 s", 1500000}, ParseCase{"1 m", 60 * kSecond},
        ParseCase{"1m30", 90 * kSecond}, ParseCase{"1h 30m", 5400 * kSecond},
        ParseCase{" 2 d 3h ", 183600 * kSecond}, ParseCase{"1d1d", 172800 * kSecond},
        ParseCase{"5 6", 11 * kSecond}, ParseCase{"1m 1.5", 61500000},
        ParseCase{"5 s 6 m", 365 * kSecond}, ParseCase{"5s .5", 5500000}, ParseCase{".5", 500000},
        ParseCase{"5.", 5 * kSecond}, ParseCase{"1.23456789", 1234568},
        ParseCase{"1.9999995", 2 * kSecond}, ParseCase{"0.0000005", 1}, ParseCase{"0.0000004", 0},
        ParseCase{"5   ", 5 * kSecond}, ParseCase{"1d 1h 1m 1.25s", 90061250000},
        // Long numbers are fine while their value fits 32 bits.
        ParseCase{"0000000000005s", 5 * kSecond}, ParseCase{"2147483647s", 2147483647 * kSecond},
        // The largest whole number of days, and the largest total.
        ParseCase{"106751991d", 106751991LL * 86400 * kSecond},
        ParseCase{"106751991d 4h 54.775807s", kMax}));

// Only seconds take a fraction, so even "1.0m" is refused. Units are lower case, signs are not
// read, and the space is the only blank. The explicit length 2 keeps the NUL in the string, which
// a plain literal would end at. 4294967301 is 2^32 + 5 and would pass for 5 if it wrapped in 32
// bits. In the last case each half fits and only the sum is too large.
INSTANTIATE_TEST_SUITE_P(
    Texts, IntervalRejects,
    testing::Values(
        ParseCase{"", 0}, ParseCase{" ", 0}, ParseCase{".", 0}, ParseCase{"s", 0},
        ParseCase{"1.5m", 0}, ParseCase{"1.0m", 0}, ParseCase{"5.m", 0}, ParseCase{"1d 1.5h", 0},
        ParseCase{"5 .5", 0}, ParseCase{"1.5.5", 0}, ParseCase{"5ss", 0}, ParseCase{"5 s s", 0},
        ParseCase{"1S", 0}, ParseCase{"1M", 0}, ParseCase{"-5s", 0}, ParseCase{"+5s", 0},
        ParseCase{"10x", 0}, ParseCase{"1,5", 0}, ParseCase{"1e3", 0}, ParseCase{"5\t", 0},
        ParseCase{"\t5", 0}, ParseCase{"5\n", 0}, ParseCase{"1 \t2", 0},
        ParseCase{std::string("5\0", 2), 0}, ParseCase{"5s 1.5m", 0},
        // Numbers and totals that do not fit their accumulators.
        ParseCase{"2147483648", 0}, ParseCase{"4294967301s", 0}, ParseCase{"99999999999s", 0},
        ParseCase{"9999999999999d", 0}, ParseCase{"106751992d", 0}, ParseCase{"2147483647d", 0},
        ParseCase{"106751991d 4h 54.775808s", 0}, ParseCase{"106751991d 106751991d", 0}));

struct FormatCase {
  long long value;
  std::string text;
  auto fields() const { return std::tie(value); }
};

class IntervalGet : public testing::TestWithParam<FormatCase> {};

TEST_P(IntervalGet, WritesComponents) {
  EXPECT_EQ(DT::time(GetParam().value).get(), GetParam().text);
}

// Zero components are left out, except that an interval of 0 is "0s". The fraction loses its
// trailing zeros and a zero before its point, so 60500000 gives "1m .5s". A negative interval is
// "-", two spaces and its magnitude; set refuses the sign, so such a text does not read back.
INSTANTIATE_TEST_SUITE_P(
    Values, IntervalGet,
    testing::Values(FormatCase{0, "0s"}, FormatCase{1, ".000001s"}, FormatCase{500000, ".5s"},
                    FormatCase{1500000, "1.5s"}, FormatCase{1000001, "1.000001s"},
                    FormatCase{59999999, "59.999999s"}, FormatCase{60500000, "1m .5s"},
                    FormatCase{3600 * kSecond, "1h"}, FormatCase{86400 * kSecond, "1d"},
                    FormatCase{864005 * kSecond, "10d 5s"},
                    FormatCase{90061 * kSecond, "1d 1h 1m 1s"},
                    FormatCase{90061250000, "1d 1h 1m 1.25s"},
                    FormatCase{90060 * kSecond, "1d 1h 1m"},
                    FormatCase{86400 * kSecond + 1, "1d .000001s"},
                    FormatCase{-90061 * kSecond, "-  1d 1h 1m 1s"}, FormatCase{-500000, "-  .5s"},
                    FormatCase{kMax, "106751991d 4h 54.775807s"},
                    // Its magnitude has no signed 64-bit value, yet it is written like any other.
                    FormatCase{kMin, "-  106751991d 4h 54.775808s"}));

// Every text written for a non-negative interval reads back to the same value.
class IntervalRoundTrip : public testing::TestWithParam<long long> {};

TEST_P(IntervalRoundTrip, SetReadsGet) {
  DT::time t;
  // ASSERT stops here on a refused text, as comparing t would then only repeat the failure.
  ASSERT_TRUE(t.set(DT::time(GetParam()).get())) << DT::time(GetParam()).get();
  EXPECT_EQ(static_cast<long long>(t), GetParam());
}

// 3599999999 and 86399999999 lie one microsecond below an hour and a day, where any rounding in
// the text would change the value.
INSTANTIATE_TEST_SUITE_P(Values, IntervalRoundTrip,
                         testing::Values(0LL, 1LL, 999999LL, 1000000LL, 60500000LL, 3599999999LL,
                                         86399999999LL, 86400000000LL, 90061250000LL,
                                         123456789012345LL, kMax));

struct ClockCase {
  long long value;
  // Digits after the point: 0 rounds to whole seconds, a negative k drops the fraction, and above
  // 6 it acts as 6.
  int k;
  std::string text;
  auto fields() const { return std::tie(value, k); }
};

class IntervalClock : public testing::TestWithParam<ClockCase> {};

TEST_P(IntervalClock, WritesDaysAndClock) {
  EXPECT_EQ(DT::time(GetParam().value).rgetstr(GetParam().k), GetParam().text);
}

// 1 day, 1 hour, 1 minute and 1.56789 s.
constexpr long long k90061_56789 = 90061567890;

// With 1.56789 s, k = 0 gives 2, k = 3 gives 1.568 and k = -1 gives 1. For 59999999, k = 0 rounds
// up to a full minute, while k = -1 stays at 59. The 1825000 days make 2628000000 minutes, more
// than a signed 32-bit int holds.
INSTANTIATE_TEST_SUITE_P(
    Values, IntervalClock,
    testing::Values(
        ClockCase{90061 * kSecond, 0, "1 1:1:1"}, ClockCase{k90061_56789, 0, "1 1:1:2"},
        ClockCase{k90061_56789, 1, "1 1:1:1.6"}, ClockCase{k90061_56789, 3, "1 1:1:1.568"},
        ClockCase{k90061_56789, 5, "1 1:1:1.56789"}, ClockCase{k90061_56789, 6, "1 1:1:1.567890"},
        ClockCase{k90061_56789, 9, "1 1:1:1.567890"}, ClockCase{k90061_56789, -1, "1 1:1:1"},
        ClockCase{59999999, 0, "0 0:1:0"}, ClockCase{59999999, -1, "0 0:0:59"},
        ClockCase{0, 2, "0 0:0:0.00"}, ClockCase{1000, 3, "0 0:0:0.001"},
        // Rounding carries through minutes, hours and days.
        ClockCase{86399999999, 3, "1 0:0:0.000"},
        // Truncating division gives each negative component its own sign.
        ClockCase{-90061 * kSecond, -1, "-1 -1:-1:-1"},
        // Minute counts beyond 32 bits, and the extremes, without overflow.
        ClockCase{5000LL * 365 * 86400 * kSecond, 0, "1825000 0:0:0"},
        ClockCase{kMax, 0, "106751991 4:0:55"}, ClockCase{kMax, 6, "106751991 4:0:54.775807"},
        ClockCase{kMin, -1, "-106751991 -4:0:-54"}, ClockCase{kMin, 0, "-106751991 -4:0:-54"}));

struct IntervalStreamCase {
  std::string input;
  bool accepted;
  long long value;
  std::string rest;  // what stays in the stream
  auto fields() const { return std::tie(input); }
};

class IntervalExtract : public testing::TestWithParam<IntervalStreamCase> {};

TEST_P(IntervalExtract, StopsAtBrace) {
  std::istringstream in(GetParam().input);
  DT::time t{123};
  in >> t;
  EXPECT_EQ(static_cast<long long>(t), GetParam().value);
  if (GetParam().accepted) {
    // The end-of-file bit is left open: it may be set where the input ends without a brace.
    EXPECT_FALSE(in.fail());
  } else {
    EXPECT_EQ(in.rdstate(), std::ios::badbit);  // bad alone, neither eof nor fail
  }
  std::string rest;
  // Reads the buffer directly, since extraction through a bad stream would give nothing. The int
  // keeps EOF distinct from every byte.
  for (int c; (c = in.rdbuf()->sbumpc()) != EOF;) rest += static_cast<char>(c);
  EXPECT_EQ(rest, GetParam().rest);
}

// The brace stays in the stream for the caller, after a refused text too: "x}" leaves "}". Without
// a brace the text runs to the end of the input.
INSTANTIATE_TEST_SUITE_P(
    Inputs, IntervalExtract,
    testing::Values(IntervalStreamCase{"5s}", true, 5 * kSecond, "}"},
                    IntervalStreamCase{"1m 30}\n[info]", true, 90 * kSecond, "}\n[info]"},
                    IntervalStreamCase{"5s", true, 5 * kSecond, ""},
                    IntervalStreamCase{" 5 }", true, 5 * kSecond, "}"},
                    IntervalStreamCase{"x}", false, 0, "}"}, IntervalStreamCase{"}", false, 0, "}"},
                    IntervalStreamCase{"", false, 0, ""},
                    // Nothing is skipped: a line end before the value is part of it.
                    IntervalStreamCase{"\n5}", false, 0, "}"},
                    IntervalStreamCase{"5s\t}", false, 0, "}"}));

// The text is valid, so the 0 comes from the stream's state alone. Bad replaces the earlier fail
// bit instead of joining it.
TEST(IntervalStream, FailedStreamReadsNothingAndTurnsBad) {
  std::istringstream in("5s}");
  in.setstate(std::ios::failbit);
  DT::time t{123};
  in >> t;
  EXPECT_EQ(static_cast<long long>(t), 0);
  EXPECT_EQ(in.rdstate(), std::ios::badbit);
}

// The second target starts at 7 to show that it is reset, not left alone, when the stream is
// already bad.
TEST(IntervalStream, RefusedValueFailsEveryLaterRead) {
  std::istringstream in("x}5s}");
  DT::time a, b{7};
  in >> a >> b;
  EXPECT_EQ(static_cast<long long>(b), 0);
  EXPECT_EQ(in.rdstate(), std::ios::badbit);
}

// With the locale applied, 100000 would read "1,0,0,0,0,0" and the point would be a comma.
TEST(IntervalStream, InsertsTextWithoutLocale) {
  std::ostringstream out;
  out.imbue(dt_test::groupingLocale());
  out << DT::time(100000LL * 86400 * kSecond + 1500000) << '|' << DT::time(0);
  EXPECT_EQ(out.str(), "100000d 1.5s|0s");
}

TEST(IntervalLocale, TextsIgnoreGlobalLocale) {
  dt_test::GlobalGroupingLocale grouping;
  DT::time t;
  ASSERT_TRUE(t.set("12345d 1.5"));
  EXPECT_EQ(t.get(), "12345d 1.5s");
  EXPECT_EQ(t.rgetstr(3), "12345 0:0:1.500");
  // A stream takes the global locale when it is built; the imbue below keeps this check
  // independent of that.
  std::istringstream in("1000d}");
  in.imbue(dt_test::groupingLocale());
  in >> t;
  EXPECT_EQ(static_cast<long long>(t), 1000LL * 86400 * kSecond);
}

// An interval is one 64-bit count of microseconds, copied and passed as cheaply as one.
static_assert(sizeof(DT::time) == 8);

}  // namespace
