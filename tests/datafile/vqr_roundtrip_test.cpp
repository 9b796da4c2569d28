// Every header the writer produces for valid content reads back to the same fields.
#include <gtest/gtest.h>

#include <locale>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "datafile/vqr.h"
#include "support/case_names.h"
#include "support/test_support.h"
#include "vqr_files.h"

using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;
using vqr_files::samples;
using vqr_files::undef;

namespace {

using testing_support::case_printing::operator<<;

// One header to write and the samples of its first channel. An empty values list leaves that
// channel without a write, which the txt case needs because txt has no stored form.
struct RoundTrip {
  const char* label;
  int code;
  int offset;
  double scale, sensitivity, base;
  double rotation;      // written with 6 significant digits
  long long delay;      // microseconds
  long long sampling;   // microseconds
  const char* date;     // text form
  const char* name;     // also the unit, with "/u" added, and the site
  const char* comment;  // the channel's and, reversed, the file's comment
  std::vector<double> values;
};

// What a double reads back as after the writer's 6 significant digits.
double sixDigits(double value) {
  // A stream's default precision is 6 significant digits, so 0.123456789 comes back as 0.123457
  // and 1234567 as 1234570. The expected rotation must take this same path to compare equal with
  // ==.
  std::ostringstream out;
  // The classic locale keeps the decimal point a point and adds no digit grouping, whatever global
  // locale the program has set.
  out.imbue(std::locale::classic());
  out << value;
  std::istringstream in(out.str());
  in.imbue(std::locale::classic());
  double back = 0;
  in >> back;
  return back;
}

// The parameter's label becomes the test name through namedBy, so labels have to be unique and
// usable as identifiers.
class HeaderRoundTrip : public testing::TestWithParam<RoundTrip> {};

// Writes channel 7 with the case's fields and samples, adds channel 8 as a copy of it, closes, and
// then reads the file through a fresh ivqr. Both channels must show the same description; only the
// offset and the sample count differ.
TEST_P(HeaderRoundTrip, FieldsAndSamplesReadBack) {
  const RoundTrip& c = GetParam();
  TempDir dir;
  const std::string base = dir / "rec";
  const std::string comment = c.comment;
  // Reversing moves the awkward characters to the other end, so one case tries blanks, line ends
  // and braces at both the start and the end of a comment. "two\n  lines \n" thus becomes a
  // comment that begins with a line end.
  const std::string fileComment(comment.rbegin(), comment.rend());
  const int n = static_cast<int>(c.values.size());
  const DT::date start(c.date);
  // A date text that does not parse would make the later comparison meaningless, so the test stops
  // here.
  ASSERT_TRUE(start.good()) << c.date;
  {
    vqr out;
    out.create(base);
    out.Comment(fileComment).Site(c.name).Latitude("-12.5").Longitude("+130 E").Height("1 km");
    // The stated length is the end of the first channel, offset plus samples: the f4 case gives
    // 100000 + 5 = 100005. The reader has to arrive at the same number.
    out.Date(start).Sampling(DT::time(c.sampling)).Length(c.offset + n);
    chan* channel = out.add(7, c.code, c.offset);
    channel->Name(c.name).Unit(std::string(c.name) + "/u");
    channel->Scale(c.scale).Sensitivity(c.sensitivity).Base(c.base).Rotation(c.rotation);
    channel->Delay(DT::time(c.delay)).Comment(c.comment);
    // Writing to a txt channel would put the file into a sticky error and the close would then
    // fail, so cases without samples skip the write.
    if (n > 0) {
      ASSERT_EQ(out.write(7, n, c.values.data()), vqr_status::ok);
    }
    // A second, empty channel copied from the first.
    ASSERT_NE(out.add(channel, 8), nullptr);
    ASSERT_TRUE(out.close(vqr_header::text));
  }

  ivqr in(base);
  ASSERT_EQ(in.Status(), vqr_status::ok) << readFile(base + ".vqr");
  EXPECT_EQ(in.Version(), 100);
  EXPECT_EQ(in.Date(), start);
  EXPECT_EQ(static_cast<long long>(in.Sampling()), c.sampling);
  EXPECT_EQ(in.Length(), c.offset + n);
  EXPECT_EQ(in.Comment(), fileComment);
  EXPECT_EQ(in.Site(), c.name);
  EXPECT_EQ(in.Latitude(), "-12.5");
  EXPECT_EQ(in.Longitude(), "+130 E");
  EXPECT_EQ(in.Height(), "1 km");
  ASSERT_EQ(in.Channels(), 2);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const chan* channel = in.Chan(i);
    EXPECT_EQ(channel->Channel(), 7 + i);
    EXPECT_EQ(channel->File(), base + "." + std::to_string(7 + i));
    EXPECT_EQ(channel->Code(), c.code);
    // The copy starts with an empty stretch of its own, offset 0 and no samples, whatever the
    // first channel holds.
    EXPECT_EQ(channel->Offset(), i == 0 ? c.offset : 0);
    EXPECT_EQ(channel->Samples(), i == 0 ? n : 0);
    EXPECT_EQ(channel->Name(), c.name);
    EXPECT_EQ(channel->Unit(), std::string(c.name) + "/u");
    EXPECT_EQ(channel->Scale(), c.scale);
    EXPECT_EQ(channel->Sensitivity(), c.sensitivity);
    EXPECT_EQ(channel->Base(), c.base);
    // Only the rotation is compared after rounding; scale, sensitivity and base must come back
    // exactly.
    EXPECT_EQ(channel->Rotation(), sixDigits(c.rotation));
    EXPECT_EQ(static_cast<long long>(channel->Delay()), c.delay);
    EXPECT_EQ(channel->Comment(), c.comment);
  }
  if (c.code == 4) return;  // no stored form
  // One undefined position on each side of the stored stretch.
  std::vector<double> expected(static_cast<std::size_t>(c.offset), undef);
  // The u3WithOffset case expects 17 undefined samples, its 5 values and 1 more undefined, 23 in
  // all. With no samples, as in f4NoSamples, the whole list is undefined: 5 + 0 + 1 = 6.
  expected.insert(expected.end(), c.values.begin(), c.values.end());
  expected.push_back(undef);
  EXPECT_EQ(samples(in, 7, c.offset + n + 1), expected);
}

// Values that each case's calibration stores exactly.
const std::vector<double> someValues = {0, 1.5, -2, undef, 1000};

// The u4 case has its own values because someValues does not fit its steps: each defined one is
// -1, the base, plus a multiple of 4, scale times sensitivity. So 3 is -1 + 4 and -4001 is -1 -
// 4000. The dates reach from year 0 to the last day of 9999, one of them a leap day.
INSTANTIATE_TEST_SUITE_P(
    Writer, HeaderRoundTrip,
    testing::Values(RoundTrip{"u2", vqr_code::u2, 0, 0.5, 1, 0, 0, 0, 1000000,
                              "01.01.2000 00:00:00", "X", "", someValues},
                    RoundTrip{"u3WithOffset", vqr_code::u3, 17, 1, 0.25, 10, 90, 1500000, 60000000,
                              "29.02.2024 23:59:59.999999", "name with blanks", "one line",
                              someValues},
                    RoundTrip{"u4",
                              vqr_code::u4,
                              3,
                              2,
                              2,
                              -1,
                              0.123456789,
                              90061000000,
                              1,
                              "01.03.0000 00:00:00",
                              "a}b}",
                              "two\n  lines \n",
                              {-1, 3, -4001, undef, 7}},
                    RoundTrip{"f4", vqr_code::f4, 100000, 2, 1, 1, 1234567.0, 1, 86400000000,
                              "31.12.9999 23:59:59.500000", "}", " } }} {\n\tx ", someValues},
                    RoundTrip{"f4NoSamples",
                              vqr_code::f4,
                              5,
                              1,
                              1,
                              0,
                              1e-5,
                              3600000000,
                              2500000,
                              "15.10.1582 12:00:00",
                              "{}",
                              "}",
                              {}},
                    RoundTrip{"txt",
                              vqr_code::txt,
                              0,
                              1,
                              1,
                              0,
                              -0.5,
                              123456,
                              7000000,
                              "01.01.1970 00:00:00",
                              "text channel",
                              "\n",
                              {}}),
    testing_support::namedBy(&RoundTrip::label));

// What the writer writes for content that no valid header holds is refused on reading.
struct Refused {
  const char* label;
  int status;
  // Applied to an open file that already has channel 1; a plain function pointer, so the lambdas
  // must not capture anything.
  void (*spoil)(vqr&);
};

class InvalidContent : public testing::TestWithParam<Refused> {};

// The writer does not check the content: close succeeds for each case, and it is the reader that
// reports the status.
TEST_P(InvalidContent, IsRefusedWhenReadBack) {
  TempDir dir;
  {
    vqr out;
    out.create(dir / "rec");
    out.add(1, vqr_code::f4, 0);
    // The channel has to exist before this call, since NegativeDelay changes Chan(0).
    GetParam().spoil(out);
    ASSERT_TRUE(out.close(vqr_header::text));
  }
  EXPECT_EQ(ivqr(dir / "rec").Status(), GetParam().status) << readFile(dir / "rec.vqr");
}

// A sampling of zero has a status of its own, while a negative one counts as an invalid header.
// UnsetCode leaves channel 1 valid and adds a second one with code -1, so one bad channel is
// enough to refuse the file.
INSTANTIATE_TEST_SUITE_P(
    Writer, InvalidContent,
    testing::Values(
        Refused{"UndefinedDate", vqr_status::headerInvalid, [](vqr& v) { v.Date(DT::date()); }},
        Refused{"NegativeSampling", vqr_status::headerInvalid,
                [](vqr& v) { v.Sampling(DT::time(-1)); }},
        Refused{"ZeroSampling", vqr_status::zeroSampling, [](vqr& v) { v.Sampling(DT::time(0)); }},
        Refused{"NegativeDelay", vqr_status::headerInvalid,
                [](vqr& v) { v.Chan(0)->Delay(DT::time(-1000000)); }},
        Refused{"UnsetCode", vqr_status::headerInvalid, [](vqr& v) { v.add(2, -1, 0); }}),
    testing_support::namedBy(&Refused::label));

// The header records the name of its own file, so an unchanged copy under another name no longer
// matches. Reading the original first shows that the content itself is valid.
TEST(Writer, HeaderMovedToAnotherNameFailsTheFileTest) {
  TempDir dir;
  ASSERT_TRUE(vqr_files::makeFile(dir / "rec", {1}, {1, 2}));
  writeFile(dir / "moved.vqr", readFile(dir / "rec.vqr"));
  EXPECT_EQ(ivqr(dir / "rec").Status(), vqr_status::ok);
  EXPECT_EQ(ivqr(dir / "moved").Status(), vqr_status::fileNameMismatch);
}

}  // namespace
