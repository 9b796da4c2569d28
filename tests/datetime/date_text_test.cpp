// DT::date: parsing and writing the date text form, rounding, undefined dates and the
// stream operators.
#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>

#include "datetime/datetime.h"
#include "locales.h"
#include "microseconds.h"
#include "support/case_names.h"

namespace {

using testing_support::case_printing::operator<<;

using dt_test::kDay;
using dt_test::kJan2000;

// Runs tables of texts and counts through DT::date and the functions that read and write its
// parts. An accepted text becomes a microsecond count and is compared again as text, cut or
// rounded to k fraction digits. A refused text leaves the undefined count, while an instant before
// 1 March of year 0 is refused but keeps its negative count; both make good() false. The stream
// tests read up to a closing brace and look at the count, the stream state and what is left
// unread. The last tests use a grouping locale to show that it does not affect the texts.
struct AcceptCase {
  std::string text;
  int k;
  std::string shown;  // getstr(k)
  // The tuple refers to the members, so it must not outlive the case.
  auto fields() const { return std::tie(text, k); }
};

class DateAccepts : public testing::TestWithParam<AcceptCase> {};

TEST_P(DateAccepts, ShowsInstant) {
  DT::date d;
  ASSERT_TRUE(d.set(GetParam().text));
  EXPECT_EQ(d.getstr(GetParam().k), GetParam().shown);
}

// Parsing rounds the fraction to microseconds: 23:59:59.9999995 on 3 March becomes midnight on 4
// March, although getstr itself cuts. A two-digit year is taken literally, so 99 is the year 99.
// The string built with an explicit length of 17 holds a null character, and what follows it is
// ignored.
INSTANTIATE_TEST_SUITE_P(
    Texts, DateAccepts,
    testing::Values(
        AcceptCase{"1 jan 2000 0:0:0", 0, "01.01.2000 00:00:00"},
        AcceptCase{"01.01.2000 00:00:00", 0, "01.01.2000 00:00:00"},
        AcceptCase{"1 jan2000 0:0:0", 0, "01.01.2000 00:00:00"},
        AcceptCase{"1  jan   2000 0:0:0", 0, "01.01.2000 00:00:00"},
        AcceptCase{"1 Jan 2000 12:30:15.5", 3, "01.01.2000 12:30:15.500"},
        AcceptCase{"1 Jan 2000 12:30:15.5", 6, "01.01.2000 12:30:15.500000"},
        AcceptCase{"  3 MAR 1999   23:59:59.9999995  ", 0, "04.03.1999 00:00:00"},
        AcceptCase{"1 jun 2023 10:11:12.123456789", 6, "01.06.2023 10:11:12.123457"},
        AcceptCase{"31.2.2001 0:0:0", 0, "03.03.2001 00:00:00"},
        AcceptCase{"29.2.2001 0:0:0", 0, "01.03.2001 00:00:00"},
        AcceptCase{"29.2.2000 0:0:0", 0, "29.02.2000 00:00:00"},
        AcceptCase{"1.1.99 0:0:0", 0, "01.01.0099 00:00:00"},
        AcceptCase{"1.3.0 0:0:0", 0, "01.03.0000 00:00:00"},
        AcceptCase{"1.1.2000 0:0:0.", 6, "01.01.2000 00:00:00.000000"},
        AcceptCase{"1.1.2000\t0:0:0", 0, "01.01.2000 00:00:00"},
        // In the name form any white space may come before the year, as before the hour.
        AcceptCase{"1 jan\t2000\n0:0:0", 0, "01.01.2000 00:00:00"},
        AcceptCase{"1 jan\v2000 0:0:0", 0, "01.01.2000 00:00:00"},
        AcceptCase{"\n\t 1.1.2000 0:0:0\r\n\v\f", 0, "01.01.2000 00:00:00"},
        AcceptCase{"1.1.002000 000:00:0000000000", 0, "01.01.2000 00:00:00"},
        AcceptCase{std::string("1.1.2000 0:0:0\0 x", 17), 0, "01.01.2000 00:00:00"},
        AcceptCase{"15 sEp 1752 1:2:3", 0, "15.09.1752 01:02:03"},
        AcceptCase{"31 DEC 12345 23:59:59.25", 2, "31.12.12345 23:59:59.25"},
        // The last instant of 32-bit minute counts, and beyond it.
        AcceptCase{"24.3.4083 2:07:59.999999", 6, "24.03.4083 02:07:59.999999"},
        AcceptCase{"24.3.4083 2:08:00", 0, "24.03.4083 02:08:00"},
        AcceptCase{"31.12.9999 23:59:59.999999", 6, "31.12.9999 23:59:59.999999"},
        // The last instant of a 64-bit count.
        AcceptCase{"10.3.292277 4:0:54.775807", 6, "10.03.292277 04:00:54.775807"}));

TEST(DateSet, CountsFromFirstMarchOfYearZero) {
  DT::date d;
  ASSERT_TRUE(d.set("1 jan 2000 0:0:0"));
  EXPECT_EQ(d.count(), kJan2000);
  ASSERT_TRUE(d.set("1.3.0 0:0:0"));
  // A count of zero is a valid date, so set succeeds here.
  EXPECT_EQ(d.count(), 0);
  ASSERT_TRUE(d.set("24.3.4083 2:07:59.999999"));
  // There are 60000000 microseconds in a minute, so this is the last microsecond before minute
  // 2147483648.
  EXPECT_EQ(d.count(), 2147483648LL * 60000000 - 1);
  ASSERT_TRUE(d.set("10.3.292277 4:0:54.775807"));
  EXPECT_EQ(d.count(), LLONG_MAX);
  EXPECT_TRUE(DT::date("1 jan 2000 0:0:0") == DT::date(kJan2000));
}

// A false result does not by itself mean the count is undefined_date. 1 January of year 0 is 60
// days before day 0, and that count is kept.
TEST(DateSet, InstantBeforeEpochKeepsItsNegativeCount) {
  DT::date d(kJan2000);
  EXPECT_FALSE(d.set("1.1.0 0:0:0"));
  EXPECT_EQ(d.count(), -60 * kDay);
  EXPECT_FALSE(d.good());
}

class DateRejects : public testing::TestWithParam<std::string> {};

TEST_P(DateRejects, LeavesDateUndefined) {
  // Starting from a valid date shows that a refused text resets the count and does not leave the
  // old one.
  DT::date d(kJan2000);
  EXPECT_FALSE(d.set(GetParam()));
  EXPECT_EQ(d.count(), DT::undefined_date);
  EXPECT_EQ(d.getstr(0), "");
}

// The long numbers are chosen by their remainder: 4294967297 is 2^32 + 1 and would wrap to a valid
// 1. In "1.1.20000:0:0" the year takes the digits 20000, and no white space is left before the
// hour. 10.3.292277 4:0:54.775808 is one microsecond past the largest 64-bit count.
INSTANTIATE_TEST_SUITE_P(
    Texts, DateRejects,
    testing::Values("", " ", "1.1.2000", "1 jan 2000", "1.1.2000 0:0",
                    "1.1.2000 0:0:", "1 January 2000 0:0:0", "1 ja 2000 0:0:0", "1 jax 2000 0:0:0",
                    "1 ja", "1 jan 0:0:0", "1\tjan 2000 0:0:0", "jan 1 2000 0:0:0",
                    "1.1.2000 24:0:0", "1.1.2000 23:60:0", "1.1.2000 23:59:60", "32.1.2000 0:0:0",
                    "0.1.2000 0:0:0", "1.13.2000 0:0:0", "1.0.2000 0:0:0", "1. 1.2000 0:0:0",
                    "1.1. 2000 0:0:0", "1.1.2000 0: 0:0", "1.1.2000 0:0: 0", "1.1.2000 0 :0:0",
                    "1.1.2000 :0:0", "1.1.2000 0::0", "1.1.2000 0:0:0 x", "1.1.2000 0:0:0.5.5",
                    "1.1.2000 0:0:0 1", "1.1.2000 0:0:0Z", "1.1.2000 T0:0:0", "-1.1.2000 0:0:0",
                    "1.-1.2000 0:0:0", "1.1.-2000 0:0:0", "+1.1.2000 0:0:0", "1,1,2000 0:0:0",
                    "1/1/2000 0:0:0", "1.1.2000 0.0.0", "1.1..2000 0:0:0", "1.1.20000:0:0",
                    // Numbers too long for 32 bits: wrapped, they would read as 1 or 0.
                    "4294967297.1.2000 0:0:0", "429496729601.1.2000 0:0:0",
                    "1.4294967297.2000 0:0:0", "1.1.2000 4294967296:0:0", "1.1.2000 0:0:4294967296",
                    "1.1.4294967296 0:0:0",
                    // Years whose instants do not fit a 64-bit count.
                    "1.1.2147483647 0:0:0", "1.1.999999 0:0:0", "10.3.292277 4:0:54.775808",
                    "11.3.292277 0:0:0"));

// Fields are stored as they are read, so the invalid month 13 is already in the array when the
// call fails. The array is usable only after a true result.
TEST(DateSetDate, LeavesWhatWasReadOnFailure) {
  int f[DT::dateFields] = {0, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(DT::setDate(f, "5.13.2000 0:0:0"));
  EXPECT_EQ(f[0], 5);
  EXPECT_EQ(f[1], 13);
}

TEST(DateSetDate, MatchesEveryMonthNameInAnyCase) {
  char const* const names[12][2] = {{"jan", "JAN"}, {"feb", "FeB"}, {"mar", "MAR"}, {"apr", "aPR"},
                                    {"may", "MAY"}, {"jun", "JUN"}, {"jul", "jUl"}, {"aug", "AUG"},
                                    {"sep", "Sep"}, {"oct", "OCT"}, {"nov", "nOV"}, {"dec", "DEC"}};
  for (int m = 0; m < 12; ++m) {
    for (char const* name : names[m]) {
      int f[DT::dateFields] = {};
      // The pointer from c_str() stays valid because the temporary string lives until the end of
      // the whole expression.
      ASSERT_TRUE(DT::setDate(f, (std::string("2 ") + name + " 2001 3:4:5").c_str())) << name;
      EXPECT_EQ(f[1], m + 1) << name;
      EXPECT_EQ(f[0], 2);
      EXPECT_EQ(f[2], 2001);
    }
  }
}

// Shared by the tests of ird and frd; frd takes no skip argument, so skip means nothing in its
// cases.
struct NumberCase {
  char const* text;
  bool skip;
  // For ird, -1 stands for "no number", whether digits were missing or there were too many.
  int value;
  int end;  // position after the call
  auto fields() const { return std::tie(text); }
};

class DateIrd : public testing::TestWithParam<NumberCase> {};

TEST_P(DateIrd, ReadsDigitRun) {
  // The position is both input and output: reading starts there, and the call moves it past what
  // was consumed.
  int pos = 0;
  EXPECT_EQ(DT::ird(pos, GetParam().text, GetParam().skip), GetParam().value);
  EXPECT_EQ(pos, GetParam().end);
}

// Skipped white space stays consumed even when no digits follow, so "  x" ends at 2. Without skip,
// the leading blank leaves the position at 0. A number too large for 32 bits is passed over whole,
// so "2147483648:" ends at the colon.
INSTANTIATE_TEST_SUITE_P(
    Texts, DateIrd,
    testing::Values(NumberCase{"42x", false, 42, 2}, NumberCase{" \t\n\v\f\r42", true, 42, 8},
                    NumberCase{" 42", false, -1, 0}, NumberCase{"  x", true, -1, 2},
                    NumberCase{"", true, -1, 0}, NumberCase{"007", false, 7, 3},
                    NumberCase{"2147483647", false, 2147483647, 10},
                    // Too long: consumed, and no number.
                    NumberCase{"2147483648:", false, -1, 10},
                    NumberCase{"99999999999999999999", false, -1, 20}));

class DateFrd : public testing::TestWithParam<NumberCase> {};

TEST_P(DateFrd, RoundsToMicroseconds) {
  int pos = 0;
  // Reading starts at the decimal point itself, and a point without digits counts as zero.
  EXPECT_EQ(DT::frd(pos, GetParam().text), GetParam().value);
  EXPECT_EQ(pos, GetParam().end);
}

// The seventh digit decides the rounding: .0000005 gives 1 and .0000004 gives 0. The result can be
// 1000000, a full second, as for .9999995, and the caller has to carry it. The position passes
// over all the digits, including those that no longer count.
INSTANTIATE_TEST_SUITE_P(
    Texts, DateFrd,
    testing::Values(NumberCase{".5", false, 500000, 2}, NumberCase{".", false, 0, 1},
                    NumberCase{".x", false, 0, 1}, NumberCase{".000001", false, 1, 7},
                    NumberCase{".0000005", false, 1, 8}, NumberCase{".0000004", false, 0, 8},
                    NumberCase{".9999995", false, 1000000, 8},
                    NumberCase{".12345678901234567890", false, 123457, 21}));

// The fields are in the order day, month, year, hour, minute, second, microsecond.
struct FieldsCase {
  int fields[DT::dateFields];
  int k;
  std::string text;
};

std::ostream& operator<<(std::ostream& out, FieldsCase const& c) {
  return out << c.text << ' ' << c.k;
}

class DateGetDate : public testing::TestWithParam<FieldsCase> {};

TEST_P(DateGetDate, PadsEveryField) {
  EXPECT_EQ(DT::getDate(GetParam().fields, GetParam().k), GetParam().text);
}

// The fraction is cut, not rounded: 987654 with four digits gives .9876. A negative k writes no
// fraction and a k above 6 writes six digits. The year is padded to four digits, but a longer one
// is written in full.
INSTANTIATE_TEST_SUITE_P(
    Arrays, DateGetDate,
    testing::Values(FieldsCase{{1, 1, 2000, 0, 0, 0, 0}, 0, "01.01.2000 00:00:00"},
                    FieldsCase{{1, 1, 2000, 0, 0, 0, 0}, -3, "01.01.2000 00:00:00"},
                    FieldsCase{{9, 8, 7, 6, 5, 4, 3}, 6, "09.08.0007 06:05:04.000003"},
                    FieldsCase{{9, 8, 7, 6, 5, 4, 3}, 12, "09.08.0007 06:05:04.000003"},
                    FieldsCase{{31, 12, 1999, 23, 59, 59, 987654}, 1, "31.12.1999 23:59:59.9"},
                    FieldsCase{{31, 12, 1999, 23, 59, 59, 987654}, 4, "31.12.1999 23:59:59.9876"},
                    FieldsCase{{1, 3, 123456, 0, 0, 0, 0}, 0, "01.03.123456 00:00:00"}));

// The flag rounded picks rgetstr and rget; otherwise getstr and get are used, which cut the
// fraction.
struct RoundCase {
  std::string text;
  bool rounded;
  int k;
  std::string shown;
};

std::ostream& operator<<(std::ostream& out, RoundCase const& c) {
  return out << c.text << (c.rounded ? " rgetstr(" : " getstr(") << c.k << ')';
}

class DateRounding : public testing::TestWithParam<RoundCase> {};

TEST_P(DateRounding, CarriesThroughTheCalendar) {
  DT::date const d(GetParam().text);
  ASSERT_TRUE(d.good());
  // The two forms of each call must agree, and a call that wrote nothing would leave "keep" here.
  std::string viaGet = "keep";
  if (GetParam().rounded) {
    EXPECT_EQ(d.rgetstr(GetParam().k), GetParam().shown);
    EXPECT_TRUE(d.rget(viaGet, GetParam().k));
  } else {
    EXPECT_EQ(d.getstr(GetParam().k), GetParam().shown);
    EXPECT_TRUE(d.get(viaGet, GetParam().k));
  }
  EXPECT_EQ(viaGet, GetParam().shown);
}

// Rounding to k = 0 carries 23:59:59.6 on 31 December into the next year, but k = -1 drops the
// fraction without rounding. The final case starts from the largest 64-bit count, where adding
// half a second before cutting would overflow.
INSTANTIATE_TEST_SUITE_P(
    Instants, DateRounding,
    testing::Values(RoundCase{"31.12.1999 23:59:59.6", false, 0, "31.12.1999 23:59:59"},
                    RoundCase{"31.12.1999 23:59:59.6", true, 0, "01.01.2000 00:00:00"},
                    RoundCase{"31.12.1999 23:59:59.6", true, 1, "31.12.1999 23:59:59.6"},
                    RoundCase{"31.12.1999 23:59:59.6", true, -1, "31.12.1999 23:59:59"},
                    RoundCase{"31.12.1999 23:59:59.6", true, 7, "31.12.1999 23:59:59.600000"},
                    RoundCase{"1.1.2000 0:0:0.9996", false, 3, "01.01.2000 00:00:00.999"},
                    RoundCase{"1.1.2000 0:0:0.9996", true, 3, "01.01.2000 00:00:01.000"},
                    RoundCase{"28.2.2000 23:59:59.99995", true, 4, "29.02.2000 00:00:00.0000"},
                    RoundCase{"1.1.2000 0:0:0.499999", true, 0, "01.01.2000 00:00:00"},
                    RoundCase{"1.1.2000 0:0:0.000005", true, 5, "01.01.2000 00:00:00.00001"},
                    RoundCase{"24.3.4083 2:07:59.999999", true, 0, "24.03.4083 02:08:00"},
                    RoundCase{"31.12.9999 23:59:59.5", true, 0, "01.01.10000 00:00:00"},
                    // The last 64-bit count rounds up without overflow.
                    RoundCase{"10.3.292277 4:0:54.775807", true, 0, "10.03.292277 04:00:55"}));

// Undefined dates write nothing and leave a caller's string alone.
class DateUndefined : public testing::TestWithParam<long long> {};

TEST_P(DateUndefined, WritesNothing) {
  DT::date const d(GetParam());
  EXPECT_FALSE(d.good());
  EXPECT_TRUE(!d);
  // The values run from below the range of fraction digits to above it, so clamping k must not
  // produce text either.
  for (int k : {-1, 0, 1, 3, 5, 6, 7}) {
    EXPECT_EQ(d.getstr(k), "") << k;
    EXPECT_EQ(d.rgetstr(k), "") << k;
    std::string s = "keep";
    EXPECT_FALSE(d.get(s, k));
    EXPECT_FALSE(d.rget(s, k));
    EXPECT_EQ(s, "keep");
  }
  // The array has known values, so the two checks below show that a refused get leaves its first
  // and last fields alone.
  int fields[DT::dateFields] = {1, 2, 3, 4, 5, 6, 7};
  EXPECT_FALSE(d.get(fields));
  EXPECT_EQ(fields[0], 1);
  EXPECT_EQ(fields[6], 7);
  std::ostringstream out;
  out << d;
  EXPECT_EQ(out.str(), "");
}

// Negative counts other than the marker -1 are undefined too, down to the smallest 64-bit value.
INSTANTIATE_TEST_SUITE_P(Counts, DateUndefined,
                         testing::Values(DT::undefined_date, -60 * kDay, LLONG_MIN));

TEST(DateUndefined, DefaultAndRefusedTextAreUndefined) {
  EXPECT_EQ(DT::date().count(), -1);
  EXPECT_EQ(DT::date(std::string("1.1.2000")).count(), -1);
}

struct StreamCase {
  std::string input;
  long long count;  // DT::undefined_date for a refused value
  // What must still be in the stream afterwards. The brace is left for the code that reads next.
  std::string rest;
  auto fields() const { return std::tie(input); }
};

class DateExtract : public testing::TestWithParam<StreamCase> {};

TEST_P(DateExtract, StopsAtBrace) {
  std::istringstream in(GetParam().input);
  // A valid start value makes it visible that a refused read changes the date.
  DT::date d(5);
  in >> d;
  EXPECT_EQ(d.count(), GetParam().count);
  // The count -60 * kDay is negative as well, so that date is stored and the stream still turns
  // bad.
  if (GetParam().count >= 0) {
    EXPECT_FALSE(in.fail());
  } else {
    // The comparison is exact: badbit alone, without failbit or eofbit, even when the input was
    // empty.
    EXPECT_EQ(in.rdstate(), std::ios::badbit);
  }
  std::string rest;
  // The rest is taken straight from the buffer, because the stream's own read functions would
  // refuse to work in a bad state.
  for (int c; (c = in.rdbuf()->sbumpc()) != EOF;) rest += static_cast<char>(c);
  EXPECT_EQ(rest, GetParam().rest);
}

// The blank before the brace is consumed with the date. In the case with a null character the x
// after it is consumed too, but it takes no part in the parsing.
INSTANTIATE_TEST_SUITE_P(
    Inputs, DateExtract,
    testing::Values(StreamCase{"1 jan 2000 0:0:0}", kJan2000, "}"},
                    StreamCase{"01.01.2000 00:00:00.000000}\n", kJan2000, "}\n"},
                    StreamCase{"1.1.2000 0:0:0", kJan2000, ""},
                    StreamCase{"\n1.1.2000\t0:0:0 }", kJan2000, "}"},
                    // Collected up to the brace, read up to the NUL.
                    StreamCase{std::string("1.1.2000 0:0:0\0x}", 17), kJan2000, "}"},
                    StreamCase{"x}", DT::undefined_date, "}"},
                    StreamCase{"}", DT::undefined_date, "}"},
                    StreamCase{"", DT::undefined_date, ""},
                    StreamCase{"1.1.0 0:0:0}", -60 * kDay, "}"}));

TEST(DateStream, FailedStreamReadsNothingAndTurnsBad) {
  std::istringstream in("1.1.2000 0:0:0}");
  in.setstate(std::ios::failbit);
  DT::date d(kJan2000);
  in >> d;
  // The date is made undefined although the text in the stream was valid, so a caller cannot
  // mistake the old value for a new one.
  EXPECT_EQ(d.count(), DT::undefined_date);
  // The failbit set above is gone, and badbit is what remains.
  EXPECT_EQ(in.rdstate(), std::ios::badbit);
}

TEST(DateStream, InsertsSixDigitTextWithoutLocale) {
  std::ostringstream out;
  out.imbue(dt_test::groupingLocale());
  // The year 12345 and the six-digit fractions are numbers that grouping would split if they went
  // through the stream's own number output.
  out << DT::date("1 jan 2000 12:30:15.5") << '|' << DT::date("1.3.12345 0:0:0");
  EXPECT_EQ(out.str(), "01.01.2000 12:30:15.500000|01.03.12345 00:00:00.000000");
}

TEST(DateLocale, TextsIgnoreGlobalLocale) {
  dt_test::GlobalGroupingLocale grouping;
  DT::date d;
  ASSERT_TRUE(d.set("1 Jan 2000 12:30:15.5"));
  // 12:30:15.5 is 45015.5 seconds after midnight, which is 45015500000 microseconds.
  EXPECT_EQ(d.count(), kJan2000 + 45015500000LL);
  EXPECT_EQ(d.getstr(3), "01.01.2000 12:30:15.500");
  // Half a second rounds up, so second 15.5 is written as 16.
  EXPECT_EQ(d.rgetstr(0), "01.01.2000 12:30:16");
  std::istringstream in("1.1.2000 0:0:0}");
  // The stream gets the grouping locale explicitly, so reading is checked with it whatever locale
  // the stream was constructed with.
  in.imbue(dt_test::groupingLocale());
  in >> d;
  EXPECT_EQ(d.count(), kJan2000);
}

}  // namespace
