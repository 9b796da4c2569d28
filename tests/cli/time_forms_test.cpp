// The text forms of instants: what the programs print and what --from and --to accept.
#include "cli/time_forms.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/case_names.h"

namespace {

using testing_support::case_printing::operator<<;

using cli::TimeForm;

struct PrintCase {
  const char* native;  // the instant, read by the format's own reader
  const char* iso;
  const char* epoch;
  auto fields() const { return std::tie(native, iso, epoch); }
};

class PrintedForms : public ::testing::TestWithParam<PrintCase> {};

TEST_P(PrintedForms, EachFormReadsBackToTheSameInstant) {
  DT::date when(std::string(GetParam().native));
  ASSERT_TRUE(when.good());
  EXPECT_EQ(cli::instantText(when, TimeForm::native), GetParam().native);
  EXPECT_EQ(cli::instantText(when, TimeForm::iso), GetParam().iso);
  EXPECT_EQ(cli::instantText(when, TimeForm::epoch), GetParam().epoch);
  for (const std::string& text : {std::string(GetParam().native), std::string(GetParam().iso),
                                  "@" + std::string(GetParam().epoch)}) {
    DT::date back;
    ASSERT_TRUE(cli::readInstant(text, back)) << text;
    EXPECT_EQ(back.count(), when.count()) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Instants, PrintedForms,
    ::testing::Values(
        PrintCase{"21.11.2023 06:00:00.000000", "2023-11-21T06:00:00.000000", "1700546400.000000"},
        PrintCase{"01.01.1970 00:00:00.000000", "1970-01-01T00:00:00.000000", "0.000000"},
        PrintCase{"31.12.1969 23:59:59.500000", "1969-12-31T23:59:59.500000", "-0.500000"},
        PrintCase{"31.12.1969 23:59:58.999999", "1969-12-31T23:59:58.999999", "-1.000001"},
        PrintCase{"29.02.2024 12:34:56.000001", "2024-02-29T12:34:56.000001", "1709210096.000001"},
        PrintCase{"01.03.0000 00:00:00.000000", "0000-03-01T00:00:00.000000",
                  "-62162035200.000000"},
        PrintCase{"31.12.9999 23:59:59.999999", "9999-12-31T23:59:59.999999",
                  "253402300799.999999"}));

TEST(PrintedForms, UndefinedInstantIsEmpty) {
  for (TimeForm form : {TimeForm::native, TimeForm::iso, TimeForm::epoch})
    EXPECT_EQ(cli::instantText(DT::date(), form), "");
}

struct ReadCase {
  const char* text;
  const char* native;  // the instant it stands for
  auto fields() const { return std::tie(text, native); }
};

class AcceptedInstant : public ::testing::TestWithParam<ReadCase> {};

TEST_P(AcceptedInstant, ReadsAsThatInstant) {
  DT::date when;
  ASSERT_TRUE(cli::readInstant(GetParam().text, when)) << GetParam().text;
  EXPECT_EQ(cli::instantText(when, TimeForm::native), GetParam().native);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, AcceptedInstant,
    ::testing::Values(
        ReadCase{"2000-01-01T00:00:00", "01.01.2000 00:00:00.000000"},
        ReadCase{"2000-01-01T00:00:00.5", "01.01.2000 00:00:00.500000"},
        ReadCase{"2000-01-01T00:00:00.123456", "01.01.2000 00:00:00.123456"},
        // ISO 8601 as people type it: a space or a lower-case t, no seconds, a bare date.
        ReadCase{"2024-06-01 08:00:00", "01.06.2024 08:00:00.000000"},
        ReadCase{"2024-06-01t08:00:00", "01.06.2024 08:00:00.000000"},
        ReadCase{"2024-06-01T08:00", "01.06.2024 08:00:00.000000"},
        ReadCase{"2024-06-01 08:05", "01.06.2024 08:05:00.000000"},
        ReadCase{"2024-06-01", "01.06.2024 00:00:00.000000"},
        ReadCase{"2024-02-29", "29.02.2024 00:00:00.000000"},
        // Offsets: the recording's instants are UTC, the local time less its offset.
        ReadCase{"2024-06-01T08:00:00Z", "01.06.2024 08:00:00.000000"},
        ReadCase{"2024-06-01T08:00z", "01.06.2024 08:00:00.000000"},
        ReadCase{"2024-06-01T08:00:00+02:00", "01.06.2024 06:00:00.000000"},
        ReadCase{"2024-06-01 08:00-05:30", "01.06.2024 13:30:00.000000"},
        ReadCase{"2024-06-01T08:00:00.25-00:00", "01.06.2024 08:00:00.250000"},
        // An offset that moves the instant across a day, a month and a year.
        ReadCase{"2024-01-01T01:00+02:00", "31.12.2023 23:00:00.000000"},
        ReadCase{"2023-12-31T23:30-23:59", "01.01.2024 23:29:00.000000"},
        ReadCase{"0000-03-01T01:00+01:00", "01.03.0000 00:00:00.000000"},
        ReadCase{"9999-12-31T23:59:59.999999", "31.12.9999 23:59:59.999999"},
        // The format's own forms and seconds since 1970, as before.
        ReadCase{"1 jan 2000 0:0:0", "01.01.2000 00:00:00.000000"},
        ReadCase{"01.06.2024 08:00:00", "01.06.2024 08:00:00.000000"},
        ReadCase{"@946684800", "01.01.2000 00:00:00.000000"},
        ReadCase{"@946684800.25", "01.01.2000 00:00:00.250000"},
        ReadCase{"@-0.5", "31.12.1969 23:59:59.500000"},
        ReadCase{"@0", "01.01.1970 00:00:00.000000"}));

class RefusedInstant : public ::testing::TestWithParam<const char*> {};

TEST_P(RefusedInstant, IsNotAnInstant) {
  DT::date when(5);
  EXPECT_FALSE(cli::readInstant(GetParam(), when)) << GetParam();
  EXPECT_EQ(when.count(), 5) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RefusedInstant,
    ::testing::Values(
        // ISO fields out of their ranges: month, day, February of a common year, hour
        // (24:00 is not taken for the day's end), minute, second (no leap second).
        "2000-13-01T00:00:00", "2000-00-01T00:00:00", "2001-02-29T00:00:00", "2000-01-32T00:00:00",
        "2000-01-00", "2000-01-01T24:00:00", "2000-01-01T24:00", "2000-01-01T00:60:00",
        "2000-01-01T00:00:60",
        // Fields of the wrong width or missing: the parts must be zero-padded.
        "2000-1-01T00:00:00", "2000-01-1", "200-01-01", "20000-01-01", "2000-01-01T8:00",
        "2000-01-01T08", "2000-01-01T08:0", "2000-01-01T08:00:0", "2000-01-01T", "2000-01-01 ",
        "2000-01", "2000",
        // Separators: only T, t or one space between date and time; no basic form.
        "2000-01-01_00:00", "2000-01-01  00:00", "2000-01-01x00:00", "20000101T000000",
        "2000-01-01T00.00", "2000/01/01",
        // Fractions: none after the point, more than six digits, a fraction without seconds.
        "2000-01-01T00:00:00.", "2000-01-01T00:00:00.1234567", "2000-01-01T00:00.5",
        // Offsets: after a bare date, without the colon, hours only, out of range, twice,
        // spaces, or anything after them.
        "2000-01-01Z", "2000-01-01+01:00", "2000-01-01T00:00+0100", "2000-01-01T00:00+01",
        "2000-01-01T00:00+24:00", "2000-01-01T00:00+01:60", "2000-01-01T00:00ZZ",
        "2000-01-01T00:00Z+01:00", "2000-01-01T00:00 Z", "2000-01-01T00:00:00Z ",
        "2000-01-01T00:00:00+1:00", "2000-01-01T00:00:00UTC",
        // Before the calendar's origin, also through an offset.
        "0000-02-29", "0000-03-01T00:30+01:00",
        // Epoch seconds: empty, signs, exponents, too many digits, before the year 0.
        "@", "@-", "@+5", "@1e9", "@1.", "@.5", "@ 5", "@1.1234567", "@1234567890123",
        "@-62162035200.000001",
        // Nothing the format's own reader takes either.
        "", "yesterday", "32.01.2000 00:00:00", " 2000-01-01"));

TEST(TimeForms, NamedForms) {
  TimeForm form = TimeForm::native;
  EXPECT_TRUE(cli::timeFormNamed("epoch", form));
  EXPECT_EQ(form, TimeForm::epoch);
  EXPECT_TRUE(cli::timeFormNamed("iso", form));
  EXPECT_EQ(form, TimeForm::iso);
  EXPECT_TRUE(cli::timeFormNamed("native", form));
  EXPECT_EQ(form, TimeForm::native);
  for (const char* name : {"", "ISO", "utc", "native "})
    EXPECT_FALSE(cli::timeFormNamed(name, form));
}

}  // namespace

namespace {

struct GridCase {
  const char* start;
  long long samplingUs;
  int digits;      // the fewest fraction digits that show every instant of the grid
  const char* k1;  // the iso text of grid index 1 with them
};

void PrintTo(const GridCase& c, std::ostream* os) {
  testing_support::printValues(os, c.start, c.samplingUs, c.digits, c.k1);
}

class GridDigits : public ::testing::TestWithParam<GridCase> {};

// Every instant of a grid shows with its recording's digits, and no instant with fewer
// reads back: the start and the step together decide them.
TEST_P(GridDigits, FewestThatShowEveryInstant) {
  const GridCase& c = GetParam();
  const DT::date start{std::string(c.start)};
  ASSERT_TRUE(start.good());
  EXPECT_EQ(cli::gridFractionDigits(start, c.samplingUs), c.digits);
  const cli::InstantForm form(TimeForm::iso, c.digits);
  EXPECT_EQ(cli::instantText(DT::date(start.count() + c.samplingUs), form), c.k1);
  for (long long k = 0; k < 50; ++k) {
    const DT::date when(start.count() + k * c.samplingUs);
    DT::date back;
    ASSERT_TRUE(cli::readInstant(cli::instantText(when, form), back)) << k;
    EXPECT_EQ(back.count(), when.count()) << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Grids, GridDigits,
    ::testing::Values(GridCase{"07.01.2024 00:00:00", 10000000, 0, "2024-01-07T00:00:10"},
                      GridCase{"31.01.2024 23:59:59", 1000000, 0, "2024-02-01T00:00:00"},
                      GridCase{"07.01.2024 00:00:00", 500000, 1, "2024-01-07T00:00:00.5"},
                      GridCase{"07.01.2024 00:00:00.25", 1000000, 2, "2024-01-07T00:00:01.25"},
                      GridCase{"07.01.2024 00:00:00", 1000, 3, "2024-01-07T00:00:00.001"},
                      GridCase{"07.01.2024 00:00:00", 1, 6, "2024-01-07T00:00:00.000001"},
                      GridCase{"07.01.2024 00:00:00", -20000, 2, "2024-01-06T23:59:59.98"},
                      GridCase{"30.12.9999 23:59:59.9", 100000, 1, "9999-12-31T00:00:00.0"}));

}  // namespace
