/*
 * Feeds short texts to the val<T> key readers and checks whether the value was accepted, what
 * landed in the target and what stays unread in the stream. Parameterised suites for integers,
 * doubles, range limits and strings go through readKey, which runs one val over a string stream
 * and packs the outcome into a Read. Some tests drive a val directly because they need the stream
 * itself or a preset target. The last suite sends text out through wrstr and back through readKey,
 * so writer and reader must agree on how closing braces are doubled.
 */
#include "datafile/header_keys.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <locale>
#include <ostream>
#include <sstream>
#include <string>

#include "support/case_names.h"

namespace {

using testing_support::case_printing::operator<<;

// A locale whose numbers use a decimal comma and '.' for thousands, so that a stream
// reading numbers in it would misread "0.5" and "1.234".
struct CommaNumbers : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // The group size is the character code 3, not the digit '3': digits are grouped in threes.
  std::string do_grouping() const override { return "\3"; }
};

// The locale takes ownership of the facet and deletes it with its last copy, so this new needs no
// matching delete.
std::locale commaLocale() { return std::locale(std::locale::classic(), new CommaNumbers); }

// Reads one value of type T from text; returns whether it was good, the value and what
// is left unread in the stream.
template <class T>
struct Read {
  bool good = false;
  T value{};
  std::string rest;
  std::string shown;
};

// The val is bound to r.value, so whatever set() stores shows up in the result even when the read
// is refused. For example, readKey<int>(" 5 } next") gives good = true, value = 5, shown = "5" and
// rest = " next".
template <class T>
Read<T> readKey(const std::string& text, const char* key = "k",
                const std::locale& loc = std::locale::classic()) {
  Read<T> r;
  std::istringstream in(text);
  in.imbue(loc);
  val<T> v(r.value, key, -1);
  r.good = v.set(in, '}');
  r.shown = v.get();
  // A refused value or the end of the text leaves state bits set, and getline would then extract
  // nothing; they are cleared so that rest shows the true position.
  in.clear();
  // No test text contains a null character, so this delimiter makes getline take everything left,
  // line breaks included.
  std::getline(in, r.rest, '\0');
  return r;
}

struct IntCase {
  std::string text;
  bool good;
  int value;
  // The tuple holds a reference to text, so it must not outlive the case.
  auto fields() const { return std::tie(text); }
};

class IntValue : public ::testing::TestWithParam<IntCase> {};

// The target is compared only after a good read, because a refused one may still have changed it:
// "12 x}" leaves 12 behind, as NumberRange checks. The shown text is rebuilt from the number
// rather than copied from the input, so "+7}" shows "7".
TEST_P(IntValue, ReadsDecimalIntegersUpToTheBrace) {
  const IntCase& c = GetParam();
  const Read<int> r = readKey<int>(c.text);
  EXPECT_EQ(r.good, c.good) << c.text;
  if (c.good) {
    EXPECT_EQ(r.value, c.value);
    EXPECT_EQ(r.shown, std::to_string(c.value));
  } else {
    EXPECT_EQ(r.shown, "");  // nothing to show after a bad value
  }
}

// The smallest int is written as a subtraction because the literal 2147483648 does not fit in an
// int. In "1.5}" and "0x10}" the decimal digits end at '.' and 'x', and what follows them is not
// the closing brace. "12" and "12 " hold a complete number but are still refused, since the brace
// is missing.
INSTANTIATE_TEST_SUITE_P(Ints, IntValue,
                         ::testing::Values(IntCase{"12}", true, 12}, IntCase{" 12 }", true, 12},
                                           IntCase{"\n12\n}", true, 12}, IntCase{"+7}", true, 7},
                                           IntCase{"-2147483648}", true, -2147483647 - 1},
                                           IntCase{"2147483647}", true, 2147483647},
                                           IntCase{"12 x}", false, 0}, IntCase{"}", false, 0},
                                           IntCase{"", false, 0}, IntCase{"12", false, 0},
                                           IntCase{"12 ", false, 0},
                                           IntCase{"2147483648}", false, 0},
                                           IntCase{"99999999999}", false, 0},
                                           IntCase{"1.5}", false, 0}, IntCase{"0x10}", false, 0},
                                           IntCase{"x}", false, 0}, IntCase{"1 2}", false, 0}));

struct DoubleCase {
  std::string text;
  bool good;
  double value;
  auto fields() const { return std::tie(text); }
};

class DoubleValue : public ::testing::TestWithParam<DoubleCase> {};

TEST_P(DoubleValue, ReadsDecimalNumbersUpToTheBrace) {
  const DoubleCase& c = GetParam();
  const Read<double> r = readKey<double>(c.text);
  EXPECT_EQ(r.good, c.good) << c.text;
  if (c.good) {
    // Exact comparison is intended: the text and the literal in the table must give the same
    // nearest double.
    EXPECT_EQ(r.value, c.value);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Doubles, DoubleValue,
    ::testing::Values(DoubleCase{"0.5}", true, 0.5}, DoubleCase{" 1e-05 }", true, 1e-05},
                      DoubleCase{"-2.5E3}", true, -2500.0}, DoubleCase{"7}", true, 7.0},
                      DoubleCase{"\t.25\r\n}", true, 0.25}, DoubleCase{"1,5}", false, 0},
                      DoubleCase{"}", false, 0}, DoubleCase{"0.5", false, 0},
                      DoubleCase{"0.5 m}", false, 0}, DoubleCase{"abc}", false, 0}));

// Numbers out of range are refused the way the stream's extraction refuses them, and the
// target keeps what the extraction stored: the nearest limit on overflow. A double too
// small to represent is not out of range: it reads as its nearest value.
struct RangeCase {
  std::string text;
  bool good;
  double stored;
  auto fields() const { return std::tie(text); }
};

class NumberRange : public ::testing::TestWithParam<RangeCase> {};

// One table serves both types: a text containing '.' or 'e' is read as double, the rest as int.
// The stored value is compared for refused texts too, unlike in the suites above.
TEST_P(NumberRange, OverflowFailsAndStoresTheLimit) {
  const RangeCase& c = GetParam();
  if (c.text.find_first_of(".e") == std::string::npos) {
    const Read<int> r = readKey<int>(c.text);
    EXPECT_EQ(r.good, c.good) << c.text;
    // The int limits are exactly representable in a double, so this cast loses nothing.
    EXPECT_EQ(r.value, static_cast<int>(c.stored)) << c.text;
  } else {
    const Read<double> r = readKey<double>(c.text);
    EXPECT_EQ(r.good, c.good) << c.text;
    EXPECT_EQ(r.value, c.stored) << c.text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, NumberRange,
    ::testing::Values(RangeCase{"2147483648}", false, INT_MAX},
                      RangeCase{"-2147483649}", false, INT_MIN},
                      RangeCase{"99999999999}", false, INT_MAX}, RangeCase{"12 x}", false, 12},
                      RangeCase{"1e400}", false, DBL_MAX}, RangeCase{"-1e400}", false, -DBL_MAX},
                      RangeCase{"1e-400}", true, 0.0}, RangeCase{"4.5e-320}", true, 4.5e-320},
                      RangeCase{"2.5e x}", false, 0.0}));

// Read with the stream's locale, "1.234}" would be the integer 1234. In the C locale the integer
// ends at '.', which is not the closing brace, so the value is refused.
TEST(NumberValue, ReadInTheCLocaleWhateverTheStreamsLocale) {
  const Read<double> d = readKey<double>("0.5}", "k", commaLocale());
  EXPECT_TRUE(d.good);
  EXPECT_EQ(d.value, 0.5);
  EXPECT_EQ(d.shown, "0.5");
  // The thousands separator of the stream's locale is not accepted.
  EXPECT_FALSE(readKey<int>("1.234}", "k", commaLocale()).good);

  // The stream keeps its own locale for whatever it reads next.
  std::istringstream in("2.5}");
  in.imbue(commaLocale());
  double value = 0;
  val<double> v(value, "k", -1);
  ASSERT_TRUE(v.set(in, '}'));
  EXPECT_EQ(std::use_facet<std::numpunct<char>>(in.getloc()).decimal_point(), ',');
}

// Blanks before the brace are skipped, the brace is consumed and nothing after it is touched.
TEST(NumberValue, StreamIsLeftJustAfterTheBrace) {
  EXPECT_EQ(readKey<int>(" 5 } next").rest, " next");
  EXPECT_EQ(readKey<double>("5}}").rest, "}");  // no doubled braces outside strings
}

struct StringCase {
  const char* name;
  std::string text;
  bool asterisk;
  bool good;
  std::string value;
  std::string rest;
};

class StringValue : public ::testing::TestWithParam<StringCase> {};

// A key name ending in '*' keeps white space as it stands; with other names, runs of it shrink to
// one space and both ends are trimmed. For refused texts the value and rest columns are fillers
// and are not compared.
TEST_P(StringValue, ReducesDoubledBracesAndNormalisesWhiteSpace) {
  const StringCase& c = GetParam();
  const Read<std::string> r = readKey<std::string>(c.text, c.asterisk ? "comment*" : "site");
  EXPECT_EQ(r.good, c.good);
  if (c.good) {
    EXPECT_EQ(r.value, c.value);
    EXPECT_EQ(r.shown, c.value);
    EXPECT_EQ(r.rest, c.rest);
  }
}

// Braces pair up from the left: in "a}}b}}}" the first pair gives '}', the second pair gives
// another, and the single one left closes the value, hence "a}b}". In "abc}}" the pair is text, so
// no closing brace remains and the read fails.
INSTANTIATE_TEST_SUITE_P(
    Strings, StringValue,
    ::testing::Values(StringCase{"Plain", "abc}", false, true, "abc", ""},
                      StringCase{"Normalised", "  two\n  lines  }", false, true, "two lines", ""},
                      StringCase{"TabsAndCrLf", "\ta\r\n\r\nb\t}x", false, true, "a b", "x"},
                      StringCase{"OnlySpace", " \t\n }", false, true, "", ""},
                      StringCase{"Empty", "}", false, true, "", ""},
                      StringCase{"DoubledBraces", "a}}b}}}", false, true, "a}b}", ""},
                      StringCase{"BraceAlone", "}}}", false, true, "}", ""},
                      StringCase{"OpenBraceIsPlain", "a{b}", false, true, "a{b", ""},
                      StringCase{"StopsAtSingleBrace", "a} b}", false, true, "a", " b}"},
                      StringCase{"SpaceBeforeDoubledBrace", " a }} b }", false, true, "a } b", ""},
                      StringCase{"AsteriskExact", "  two\n  lines  }", true, true,
                                 "  two\n  lines  ", ""},
                      StringCase{"AsteriskBraces", "\n}}\n}", true, true, "\n}\n", ""},
                      StringCase{"EndOfData", "abc", false, false, "", ""},
                      StringCase{"EndAfterDoubledBrace", "abc}}", false, false, "", ""},
                      StringCase{"AsteriskEndOfData", "abc\n", true, false, "", ""}),
    testing_support::namedBy(&StringCase::name));

// To tell a closing brace from a doubled one the reader has to look at the next byte, and here
// there is none. Meeting the end at that point must not count as a failure; fail() ignores the
// end-of-file bit.
TEST(StringValue, BraceAsLastByteIsStillRead) {
  std::istringstream in("abc}");
  std::string value;
  val<std::string> v(value, "name", -1);
  EXPECT_TRUE(v.set(in, '}'));
  EXPECT_FALSE(in.fail());
  EXPECT_EQ(value, "abc");
}

// If the reader only appended, the result would be "oldnew".
TEST(StringValue, TargetIsClearedFirst) {
  std::istringstream in("new}");
  std::string value = "old";
  val<std::string> v(value, "name", -1);
  in >> v;  // the stream operator closes at '}'
  EXPECT_EQ(value, "new");
}

// The interval converts to a count of microseconds: 1m 30s is 90 s, or 90000000.
TEST(TimeValue, GoesThroughTheIntervalParser) {
  const Read<DT::time> good = readKey<DT::time>("1m 30s}");
  EXPECT_TRUE(good.good);
  EXPECT_EQ(static_cast<long long>(good.value), 90000000LL);
  EXPECT_FALSE(readKey<DT::time>("soon}").good);
  EXPECT_FALSE(readKey<DT::time>("1s").good);  // no closing brace
}

// An empty date is refused, whereas an empty string value is accepted. The shown text carries six
// decimals of the second.
TEST(DateValue, GoesThroughTheDateParser) {
  const Read<DT::date> good = readKey<DT::date>("01.01.2000 00:00:00.000000}");
  EXPECT_TRUE(good.good);
  EXPECT_EQ(good.value, DT::date(std::string("1 jan 2000 0:0:0")));
  EXPECT_EQ(good.shown, "01.01.2000 00:00:00.000000");
  EXPECT_FALSE(readKey<DT::date>("yesterday}").good);
  EXPECT_FALSE(readKey<DT::date>("}").good);
  EXPECT_FALSE(readKey<DT::date>("01.01.2000").good);
}

// The empty name has no last character to test for '*' and must simply answer false. Before a
// read, get() gives an empty text and not the target's current 0.
TEST(KeyObject, NameAndAsterisk) {
  int target = 0;
  EXPECT_TRUE(val<int>(target, "comment*", -1).isast());
  EXPECT_FALSE(val<int>(target, "comment", -1).isast());
  EXPECT_FALSE(val<int>(target, "", -1).isast());
  EXPECT_EQ(val<int>(target, "length", -1).key(), "length");
  EXPECT_EQ(val<int>(target, "length", -1).get(), "");  // nothing read yet
}

struct WrittenString {
  std::string value;
  std::string written;
  auto fields() const { return std::tie(value); }
};

class StringWriter : public ::testing::TestWithParam<WrittenString> {};

// Only '}' is doubled; '{' and line breaks pass unchanged. The test adds the closing brace itself:
// "a}b}" is written as "a}}b}}", and with one more brace it reads back as "a}b}". A key without
// the asterisk would turn the line break in the last case into a space.
TEST_P(StringWriter, DoublesBracesAndReadsBack) {
  const WrittenString& c = GetParam();
  std::ostringstream out;
  out << wrstr(c.value);
  EXPECT_EQ(out.str(), c.written);
  // What is written comes back exactly through an asterisk key.
  const Read<std::string> back = readKey<std::string>(out.str() + "}", "comment*");
  EXPECT_TRUE(back.good);
  EXPECT_EQ(back.value, c.value);
}

INSTANTIATE_TEST_SUITE_P(Strings, StringWriter,
                         ::testing::Values(WrittenString{"a}b}", "a}}b}}"},
                                           WrittenString{"}", "}}"}, WrittenString{"", ""},
                                           WrittenString{"two\n lines {x}", "two\n lines {x}}"}));

}  // namespace
