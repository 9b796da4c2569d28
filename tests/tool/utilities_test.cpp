/*
 * Checks the helpers of tool/utilities.h that parse leading numbers, reshape dates, build file
 * names, split words and format integers. Most groups pair a case struct with a parameterized
 * fixture: the table below the test supplies the rows, and the body reads its row through
 * GetParam() and compares the helper's result with the literal expected in it. Two groups touch
 * state of the whole process, the global locale and standard output, and put it back before they
 * end. A refused date ends the process, so those cases run in a child.
 */
#include "tool/utilities.h"

#include <gtest/gtest.h>

#include <limits>
#include <locale>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/test_support.h"

namespace {

using testing_support::case_printing::operator<<;

struct NumberCase {
  const char* text;
  double value;
  // std::tie holds references to the members, so the result must not outlive the case it came
  // from.
  auto fields() const { return std::tie(text); }
};

// One table serves both the double and the float test. Its values, such as 3.5 and -2.25, are
// exact in both types, so they can be compared with plain equality.
class LeadingNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(LeadingNumber, Double) { EXPECT_EQ(str2double(GetParam().text), GetParam().value); }

TEST_P(LeadingNumber, Float) {
  EXPECT_EQ(str2flo(GetParam().text), static_cast<float>(GetParam().value));
}

INSTANTIATE_TEST_SUITE_P(Texts, LeadingNumber,
                         ::testing::Values(NumberCase{"  3.5abc", 3.5}, NumberCase{"abc", 0},
                                           NumberCase{"1e3", 1000}, NumberCase{"-2.25", -2.25},
                                           NumberCase{"+7", 7}, NumberCase{"\t\n 12 34", 12},
                                           NumberCase{"0.5,7", 0.5}, NumberCase{"", 0},
                                           NumberCase{"   ", 0}, NumberCase{" \t\n", 0}));

// 1e39 lies above the float maximum of about 3.4e38, and 1e400 above the double maximum of about
// 1.8e308. The expected result is the largest finite value with the sign kept, not the infinity
// that strtod gives on overflow.
TEST(LeadingNumberRange, BeyondTheTypeGivesItsLargestValue) {
  EXPECT_EQ(str2flo("1e39"), std::numeric_limits<float>::max());
  EXPECT_EQ(str2flo("-1e39"), -std::numeric_limits<float>::max());
  EXPECT_EQ(str2double("1e400"), std::numeric_limits<double>::max());
}

// A global locale with a decimal comma and digit grouping must not change the texts.
struct CommaPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // The byte 3 means groups of three digits, so a stream that used this locale would print 1234567
  // as 1.234.567.
  std::string do_grouping() const override { return "\3"; }
};

TEST(LeadingNumberLocale, CLocaleWhateverTheGlobalLocale) {
  // The new locale owns the facet and deletes it with its last reference. The checks below are
  // EXPECT, not ASSERT, because an early return would skip the restore and leave the comma locale
  // to later tests.
  std::locale saved = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
  EXPECT_EQ(str2double("2.5"), 2.5);
  // In the C locale the comma is no decimal point, so parsing stops there and gives 2, not 2.5.
  EXPECT_EQ(str2flo("2,5"), 2.0f);
  EXPECT_EQ(NTS<int>(1234567), "1234567");
  std::locale::global(saved);
}

struct DateTimeCase {
  const char* date;
  const char* time;
  const char* text;
  auto fields() const { return std::tie(date, time); }
};

class ToDtVqr : public ::testing::TestWithParam<DateTimeCase> {};

// The input date is month, day, year and the result is day, month, year: 01-02-2003 becomes
// 02.01.2003. The separators may be slashes, dots or dashes, and characters after a four-digit
// year are dropped. The colon after the minutes stays even when no seconds follow, so 0930 gives
// 09:30: at the end.
TEST_P(ToDtVqr, Reshapes) {
  EXPECT_EQ(to_dt_vqr(GetParam().date, GetParam().time), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ToDtVqr,
    ::testing::Values(DateTimeCase{"11/21/2023", "123456.250", "21.11.2023 12:34:56.250"},
                      DateTimeCase{"11.21.2023", "123456.250", "21.11.2023 12:34:56.250"},
                      DateTimeCase{"11/21/2023", "0930", "21.11.2023 09:30:"},
                      DateTimeCase{"01-02-2003", "235959", "02.01.2003 23:59:59"},
                      DateTimeCase{"11/21/20", "123456", "21.11.20 12:34:56"},
                      DateTimeCase{"11/21/", "123456", "21.11. 12:34:56"},
                      DateTimeCase{"11/21/2023xx", "12345", "21.11.2023 12:34:5"}));

struct ShortCase {
  const char* date;
  const char* time;
  auto fields() const { return std::tie(date, time); }
};

class ToDtVqrShort : public ::testing::TestWithParam<ShortCase> {};

// The limits are six characters of date and four of time. 11/21/ still passes with an empty year
// while 11/21 throws, and 0930 passes while 093 throws.
TEST_P(ToDtVqrShort, Throws) {
  EXPECT_THROW(to_dt_vqr(GetParam().date, GetParam().time), std::out_of_range);
}

INSTANTIATE_TEST_SUITE_P(Texts, ToDtVqrShort,
                         ::testing::Values(ShortCase{"11/21", "123456"}, ShortCase{"", "123456"},
                                           ShortCase{"11/21/2023", "093"},
                                           ShortCase{"11/21/2023", ""}));

TEST(FileExists, AnyKindOfFile) {
  testing_support::TempDir dir;
  testing_support::writeFile(dir / "f", "x");
  EXPECT_TRUE(FileExists(dir / "f"));
  EXPECT_TRUE(FileExists(dir.path()));
  EXPECT_TRUE(FileExists("/dev/null"));
  EXPECT_FALSE(FileExists(dir / "missing"));
  EXPECT_FALSE(FileExists(dir / "f/below"));  // a file where a directory should be
  EXPECT_FALSE(FileExists(""));
}

struct FeCase {
  bool exists;
  const char* printed;
  auto fields() const { return std::tie(exists); }
};

class Fe : public ::testing::TestWithParam<FeCase> {};

// The capture has to start before FE is called; fetching the text also ends it and gives standard
// output back.
TEST_P(Fe, PrintsItsLine) {
  ::testing::internal::CaptureStdout();
  FE(GetParam().exists);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), GetParam().printed);
}

INSTANTIATE_TEST_SUITE_P(Both, Fe,
                         ::testing::Values(FeCase{true, "Plik istnieje\n"},
                                           FeCase{false, "Czas jest niepoprawny\n"}));

struct DayCase {
  int year, month, day;
  const char* name;
};

class Ngsm : public ::testing::TestWithParam<DayCase> {};

TEST_P(Ngsm, Names) {
  EXPECT_EQ(ngsm(GetParam().year, GetParam().month, GetParam().day), GetParam().name);
}

// Month and day are padded to two digits, and both end years, 1900 and 2100, are accepted. The day
// is checked against 1 to 31 only, not against the month, so 31 February still yields a name.
INSTANTIATE_TEST_SUITE_P(
    Days, Ngsm,
    ::testing::Values(DayCase{2023, 11, 5, "20231105.G90"}, DayCase{2023, 1, 2, "20230102.G90"},
                      DayCase{2023, 10, 10, "20231010.G90"}, DayCase{2023, 9, 9, "20230909.G90"},
                      DayCase{1900, 1, 1, "19000101.G90"}, DayCase{2100, 12, 31, "21001231.G90"},
                      DayCase{2023, 2, 31, "20230231.G90"}));

class NgsmRefused : public ::testing::TestWithParam<DayCase> {};

// EXPECT_EXIT runs the call in a child process, so its exit does not end the test run. The pattern
// is matched against the child's standard error, not its standard output.
TEST_P(NgsmRefused, StopsWithItsMessage) {
  EXPECT_EXIT(ngsm(GetParam().year, GetParam().month, GetParam().day), ::testing::ExitedWithCode(1),
              "^Bledny rok, miesiac lub dzien!\n$");
}

INSTANTIATE_TEST_SUITE_P(Days, NgsmRefused,
                         ::testing::Values(DayCase{1899, 1, 1, ""}, DayCase{2101, 1, 1, ""},
                                           DayCase{2023, 0, 1, ""}, DayCase{2023, 13, 1, ""},
                                           DayCase{2023, 1, 0, ""}, DayCase{2023, 1, 32, ""},
                                           DayCase{-2023, 1, 1, ""}));

struct SplitCase {
  const char* text;
  std::vector<std::string> words;
  auto fields() const { return std::tie(text); }
};

class Spliter : public ::testing::TestWithParam<SplitCase> {};

// A run of whitespace counts as one separator, and whitespace at either end adds no empty word. A
// comma does not separate: x,y z gives two words.
TEST_P(Spliter, Words) { EXPECT_EQ(spliter(GetParam().text), GetParam().words); }

INSTANTIATE_TEST_SUITE_P(Texts, Spliter,
                         ::testing::Values(SplitCase{"a  b\tc\n", {"a", "b", "c"}},
                                           SplitCase{"  a\n\n b \t c", {"a", "b", "c"}},
                                           SplitCase{"one", {"one"}},
                                           SplitCase{"x,y z", {"x,y", "z"}}, SplitCase{"", {}},
                                           SplitCase{" \t\n\r\v\f", {}}));

struct SlashCase {
  const char* path;
  const char* result;
  auto fields() const { return std::tie(path); }
};

class Slash : public ::testing::TestWithParam<SlashCase> {};

// A slash is added only where the path does not already end in one. A backslash does not count as
// one, and an empty path becomes the root directory.
TEST_P(Slash, EndsInOneSlash) { EXPECT_EQ(slash(GetParam().path), GetParam().result); }

INSTANTIATE_TEST_SUITE_P(Paths, Slash,
                         ::testing::Values(SlashCase{"data", "data/"}, SlashCase{"data/", "data/"},
                                           SlashCase{"", "/"}, SlashCase{"/", "/"},
                                           SlashCase{"a/b", "a/b/"}, SlashCase{"a\\", "a\\/"}));

struct NtsCase {
  int value;
  const char* text;
  auto fields() const { return std::tie(value); }
};

class Nts : public ::testing::TestWithParam<NtsCase> {};

TEST_P(Nts, Decimal) { EXPECT_EQ(NTS<int>(GetParam().value), GetParam().text); }

// The smallest int is written as a subtraction because 2147483648 does not fit an int, and the
// literal would take a wider type.
INSTANTIATE_TEST_SUITE_P(Values, Nts,
                         ::testing::Values(NtsCase{-5, "-5"}, NtsCase{0, "0"}, NtsCase{42, "42"},
                                           NtsCase{2147483647, "2147483647"},
                                           NtsCase{-2147483647 - 1, "-2147483648"}));

}  // namespace
