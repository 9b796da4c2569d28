/*
 * Checks how ivqr and vqr read a text header: the status they report, the channels they list and
 * the field values they keep. HeaderText runs each table entry twice, once from a file on disk and
 * once from a stream, and expects the same verdict. Parsed skips the magic and calls init
 * directly, which lets the field tests look at single values, defaults and what survives a
 * failure. The last two suites go one level down, to rds, which reads a section marker, and to
 * rdkey, which reads the key lines up to the next marker.
 */
#include <gtest/gtest.h>

#include <locale>
#include <ostream>
#include <sstream>
#include <string>

#include "datafile/vqr.h"
#include "support/case_names.h"
#include "support/test_support.h"

namespace {

using testing_support::case_printing::operator<<;

using testing_support::TempDir;
using testing_support::writeFile;

// The eight bytes that open a text header. A section may follow directly, without a line break.
const std::string magic = "#vqrTXT0";

// The header the writer produces for a data file "rec" with one channel.
const std::string written =
    "#vqrTXT0\n[info]\n version{100}\n date{01.01.2000 00:00:00.000000}\n sampling{1s}\n"
    " length{3600}\n channels{1}\n site{}\n latitude{}\n longitude{}\n height{}\n"
    " comment*{}\n file{rec}\n[channel]\n offset{0}\n length{3600}\n channel{1}\n"
    " name{X}\n unit{V}\n sensitivity{1}\n scale{1}\n base{0}\n rotation{0}\n"
    " delay{0s}\n code{f4}\n comment*{}\n file{rec.1}\n[]\n";

// Expects text without carriage returns of its own, since each '\n' gains one regardless of what
// stands before it.
std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

struct HeaderCase {
  // Becomes part of the test's name through namedBy, so it has to be unique within its table and
  // made of letters, digits or underscores.
  const char* name;
  std::string text;  // the whole header file
  int status;
  int channels;  // channels in the list afterwards
};

// Both tests below run for the entries of the three tables Accepted, Refused and FileAndSampling,
// so a new entry has to hold for a file as well as for a stream.
class HeaderText : public ::testing::TestWithParam<HeaderCase> {};

// Every fixture is written as DIR/rec.vqr and opened as DIR/rec.
TEST_P(HeaderText, GivesItsStatus) {
  const HeaderCase& c = GetParam();
  TempDir dir;
  writeFile(dir / "rec.vqr", c.text);
  // The name is given without ".vqr", and its last part has to equal the header's file key, which
  // is why the fixtures say file{rec}.
  ivqr file(dir / "rec");
  EXPECT_EQ(file.Status(), c.status);
  EXPECT_EQ(file.Channels(), c.channels);
}

// The same bytes handed over by the caller (a header read once through a descriptor, a
// text about to be written) give the reader's verdict on the file: one read-back.
TEST_P(HeaderText, FromItsBytesGivesTheSame) {
  const HeaderCase& c = GetParam();
  std::istringstream text(c.text);
  // Here the object starts empty and open() gets a name with the extension. File() drops it, even
  // when the header is refused, and no file of that name is created: the bytes come from the
  // stream alone.
  ivqr file;
  EXPECT_EQ(file.open("dir/rec.vqr", text), c.status == vqr_status::ok);
  EXPECT_EQ(file.Status(), c.status);
  EXPECT_EQ(file.Channels(), c.channels);
  EXPECT_EQ(file.File(), "dir/rec");
}

// Ends inside the [info] section without an end marker, so a case can append further info keys, a
// channel section or the closing "[]".
const std::string withInfo = magic + "\n[info]\n file{rec}\n";
// Also left open: keys appended after it belong to this channel, as in u2Channel + " scale{x}".
const std::string u2Channel = "[channel]\n channel{1}\n code{u2}\n";

// A marker is known by its first non-blank letter in either case, so "[ Channel 12 ]" and "[c]"
// both start a channel and MarkerNames ends with two. An unknown section passes as long as it
// holds no keys. LargestEnd sits on the limit: 2147483600 + 47 = 2147483647, the largest int.
INSTANTIATE_TEST_SUITE_P(
    Accepted, HeaderText,
    ::testing::Values(
        HeaderCase{"Minimal", withInfo + "[]\n", vqr_status::ok, 0},
        HeaderCase{"AsWritten", written, vqr_status::ok, 1},
        HeaderCase{"CrLf", crlf(written), vqr_status::ok, 1},
        HeaderCase{"AnyKeyOrder",
                   magic + "\n[channel]\n file{rec.1}\n code{f4}\n channel{1}\n[info]\n"
                           " sampling{1s}\n file{rec}\n version{100}\n[]\n",
                   vqr_status::ok, 1},
        HeaderCase{"MarkerNames",
                   magic + "\n[INFO]\n file{rec}\n[ Channel 12 ]\n code{u2}\n[c]\n code{u3}\n"
                           "[ information ]\n site{x}\n[ ]\n",
                   vqr_status::ok, 2},
        HeaderCase{"MultiLineAsterisk", withInfo + " comment*{first line\n  second line\n}\n[]\n",
                   vqr_status::ok, 0},
        HeaderCase{
            "RepeatedKeysAndSections",
            withInfo + " site{a}\n site{b}\n[info]\n site{c}\n" + u2Channel + u2Channel + "[]\n",
            vqr_status::ok, 2},
        HeaderCase{"TextAfterEnd", withInfo + "[]\n{{ not a header }\n\xff\xfe", vqr_status::ok, 0},
        HeaderCase{"NoNewlineAfterMagic", magic + "[info]file{rec}[]", vqr_status::ok, 0},
        HeaderCase{"SpaceBeforeBrace", magic + "\n[info]\n file \n\t{rec}\n[]", vqr_status::ok, 0},
        HeaderCase{"UnknownSectionThenMarker", magic + "\n[data]\n[info] file{rec}\n[]\n",
                   vqr_status::ok, 0},
        HeaderCase{"ChannelsKeyNotChecked",
                   withInfo + " channels{99}\n" + u2Channel + u2Channel + "[]\n", vqr_status::ok,
                   2},
        HeaderCase{"EveryCode",
                   withInfo + "[channel] code{u2}\n[channel] code{u3}\n[channel] code{u4}\n"
                              "[channel] code{f4}\n[channel] code{txt}\n[]\n",
                   vqr_status::ok, 5},
        HeaderCase{"ChannelWithoutFile", withInfo + u2Channel + "[]\n", vqr_status::ok, 1},
        HeaderCase{"LargestEnd", withInfo + u2Channel + " offset{2147483600}\n length{47}\n[]\n",
                   vqr_status::ok, 1}),
    testing_support::namedBy(&HeaderCase::name));

// A channel counts only once its section has been read without a fault, so BadChannelKey leaves
// none. ChannelThenEnd leaves one: the string value name{x} ends at the last byte, rdkey takes
// that as the end of the section, the channel is kept, and the header is then refused for want of
// an end marker. EndPastGrid is one more than LargestEnd allows: 2147483600 + 48 = 2147483648,
// which no longer fits in an int.
INSTANTIATE_TEST_SUITE_P(
    Refused, HeaderText,
    ::testing::Values(
        HeaderCase{"UnknownKey", withInfo + " colour{red}\n[]\n", vqr_status::headerInvalid, 0},
        HeaderCase{"WrongCase", withInfo + " Version{100}\n[]\n", vqr_status::headerInvalid, 0},
        HeaderCase{"CommentWithoutAsterisk", withInfo + " comment{x}\n[]\n",
                   vqr_status::headerInvalid, 0},
        HeaderCase{"SpaceBeforeAsterisk", withInfo + " comment *{x}\n[]\n",
                   vqr_status::headerInvalid, 0},
        HeaderCase{"AsteriskOnOtherKey", withInfo + " site*{x}\n[]\n", vqr_status::headerInvalid,
                   0},
        HeaderCase{"NoOpeningBrace", magic + "\n[info]\n file rec}\n[]\n",
                   vqr_status::headerInvalid, 0},
        HeaderCase{"TextAfterNumber", withInfo + " length{12 x}\n[]\n", vqr_status::headerInvalid,
                   0},
        HeaderCase{"EmptyNumber", withInfo + " length{}\n[]\n", vqr_status::headerInvalid, 0},
        HeaderCase{"NumberOverflow", withInfo + " version{2147483648}\n[]\n",
                   vqr_status::headerInvalid, 0},
        HeaderCase{"BadDate", withInfo + " date{32.01.2000 00:00:00}\n[]\n",
                   vqr_status::headerInvalid, 0},
        HeaderCase{"EmptyDate", withInfo + " date{}\n[]\n", vqr_status::headerInvalid, 0},
        HeaderCase{"BadInterval", withInfo + " sampling{soon}\n[]\n", vqr_status::headerInvalid, 0},
        HeaderCase{"NegativeInterval", withInfo + " sampling{-1s}\n[]\n", vqr_status::headerInvalid,
                   0},
        HeaderCase{"EndInsideValue", withInfo + " site{abc", vqr_status::headerInvalid, 0},
        HeaderCase{"EndInsideDate", withInfo + " date{01.01.2000 00:00:00",
                   vqr_status::headerInvalid, 0},
        HeaderCase{"EndInsideNumber", withInfo + " version{100", vqr_status::headerInvalid, 0},
        HeaderCase{"EndInsideName", withInfo + " site", vqr_status::headerInvalid, 0},
        HeaderCase{"EndInsideMarker", withInfo + "[chan", vqr_status::headerInvalid, 0},
        HeaderCase{"NoEndMarker", withInfo, vqr_status::headerInvalid, 0},
        HeaderCase{"BraceIsLastByte", magic + "\n[info]\n file{rec}", vqr_status::headerInvalid, 0},
        HeaderCase{"KeyAfterUnknownMarker", magic + "\n[data]\n x{1}\n[info] file{rec}\n[]\n",
                   vqr_status::headerInvalid, 0},
        HeaderCase{"CommentLine", withInfo + "# a note\n[]\n", vqr_status::headerInvalid, 0},
        HeaderCase{"TextBeforeFirstMarker", magic + "\nhello\n[info] file{rec}\n[]\n",
                   vqr_status::headerInvalid, 0},
        HeaderCase{"NoMarkerAtAll", magic + "\n", vqr_status::headerInvalid, 0},
        HeaderCase{"ChannelWithoutCode", withInfo + "[channel]\n channel{1}\n[]\n",
                   vqr_status::headerInvalid, 0},
        HeaderCase{"UnknownCode", withInfo + "[channel]\n code{f8}\n[]\n",
                   vqr_status::headerInvalid, 0},
        HeaderCase{"PlaceholderCode", withInfo + "[channel]\n code{***}\n[]\n",
                   vqr_status::headerInvalid, 0},
        HeaderCase{"CodeInOtherCase", withInfo + "[channel]\n code{U2}\n[]\n",
                   vqr_status::headerInvalid, 0},
        HeaderCase{"BadChannelKey", withInfo + u2Channel + " scale{x}\n[]\n",
                   vqr_status::headerInvalid, 0},
        HeaderCase{"InfoKeyInChannel", withInfo + u2Channel + " site{x}\n[]\n",
                   vqr_status::headerInvalid, 0},
        HeaderCase{"NegativeLength", withInfo + u2Channel + " length{-1}\n[]\n",
                   vqr_status::headerInvalid, 0},
        HeaderCase{"EndPastGrid", withInfo + u2Channel + " offset{2147483600}\n length{48}\n[]\n",
                   vqr_status::headerInvalid, 0},
        HeaderCase{"HugeLength", withInfo + u2Channel + " offset{1}\n length{2147483647}\n[]\n",
                   vqr_status::headerInvalid, 0},
        // Channels read before the fault stay in the list.
        HeaderCase{"KeepsEarlierChannels",
                   withInfo + u2Channel + u2Channel + "[channel]\n code{zz}\n[]\n",
                   vqr_status::headerInvalid, 2},
        HeaderCase{"ChannelThenEnd", withInfo + u2Channel + " name{x}", vqr_status::headerInvalid,
                   1}),
    testing_support::namedBy(&HeaderCase::name));

// These headers are well formed and are refused for what they say, so they get a status of their
// own. The file key is compared exactly, with its case and any directory, and a missing key counts
// as a mismatch. A zero interval differs here from a negative one, which is already refused as an
// invalid header.
INSTANTIATE_TEST_SUITE_P(
    FileAndSampling, HeaderText,
    ::testing::Values(
        HeaderCase{"OtherFileName", magic + "\n[info]\n file{other}\n[]\n",
                   vqr_status::fileNameMismatch, 0},
        HeaderCase{"FileNameCase", magic + "\n[info]\n file{Rec}\n[]\n",
                   vqr_status::fileNameMismatch, 0},
        HeaderCase{"FileWithDirectory", magic + "\n[info]\n file{x/rec}\n[]\n",
                   vqr_status::fileNameMismatch, 0},
        HeaderCase{"NoFileKey", magic + "\n[info]\n version{100}\n[]\n",
                   vqr_status::fileNameMismatch, 0},
        HeaderCase{"EndRightAfterMagic", magic + "[]", vqr_status::fileNameMismatch, 0},
        HeaderCase{"ZeroSampling", withInfo + " sampling{0s}\n[]\n", vqr_status::zeroSampling, 0},
        // The file test comes first.
        HeaderCase{"ZeroSamplingOtherFile", magic + "\n[info]\n sampling{0s}\n[]\n",
                   vqr_status::fileNameMismatch, 0}),
    testing_support::namedBy(&HeaderCase::name));

// Parses a header from memory as if it had been opened under the name path.
struct Parsed {
  // The path has to be set before init(), which compares the file key with it and places the
  // sample files below its directory. The text starts after the magic, which init() does not
  // expect. The stream ends with this constructor, so the tests see only what the object has kept.
  explicit Parsed(const std::string& path, const std::string& afterMagic) {
    file.vqrfile(path);
    std::istringstream in(afterMagic);
    file.init(in);
  }
  ivqr file;
};

// Opened for update from its bytes, a compressed header is refused as an update, and the
// [info] file key of a header copied by hand is kept for the caller to show.
TEST(HeaderBytes, ForUpdateAndTheNamedFile) {
  // The magic alone decides here; the bytes after it are not a real compressed header.
  std::istringstream compressed("#vqrBZ20rest");
  vqr update;
  EXPECT_FALSE(update.open("rec", compressed));
  EXPECT_EQ(update.Status(), vqr_status::compressedUpdate);
  update.clear_chans();
  std::istringstream copied(written);
  // One object serves two opens: the failed one under "copy" must not keep the later one under
  // "rec" from succeeding. Each open gets a fresh stream, since the first has been read.
  ivqr copy;
  EXPECT_FALSE(copy.open("copy", copied));
  EXPECT_EQ(copy.Status(), vqr_status::fileNameMismatch);
  EXPECT_EQ(copy.InfoFile(), "rec");
  std::istringstream own(written);
  EXPECT_TRUE(copy.open("rec", own));
  EXPECT_EQ(copy.InfoFile(), "rec");
}

// The first channel sets most of its keys, the second only a few, so that set and missing keys
// show side by side. Plain strings come back trimmed with inner blanks reduced to one, while
// comment* keeps its blanks and line breaks.
TEST(HeaderFields, ValuesAfterAGoodRead) {
  Parsed p("data/rec",
           "\n[info]\n version{7}\n date{02.03.2001 04:05:06.500000}\n sampling{10s}\n"
           " length{5}\n site{  two\n  lines  }\n latitude{ 47.5 N }\n longitude{8.25}\n"
           " height{}\n comment*{  two\n  lines  }\n file{rec}\n"
           "[channel]\n channel{3}\n name{a}}b}}}\n unit{ m/s }\n offset{10}\n length{20}\n"
           " scale{0.5}\n sensitivity{-2e3}\n base{1.25}\n rotation{90}\n delay{1m}\n"
           " code{u3}\n file{rec.3}\n comment*{ }}x }\n"
           "[channel]\n code{f4}\n offset{0}\n length{3}\n file{sub/rec.4}\n[]\n");
  const ivqr& f = p.file;
  ASSERT_EQ(f.Status(), vqr_status::ok);
  EXPECT_EQ(f.Version(), 7);
  EXPECT_EQ(f.Date().getstr(6), "02.03.2001 04:05:06.500000");
  EXPECT_EQ(static_cast<long long>(f.Sampling()), 10000000LL);
  // The first channel ends at 10 + 20 = 30 and the second at 0 + 3 = 3.
  EXPECT_EQ(f.Length(), 30);  // the largest channel end, not the key's 5
  EXPECT_EQ(f.Site(), "two lines");
  EXPECT_EQ(f.Latitude(), "47.5 N");
  EXPECT_EQ(f.Longitude(), "8.25");
  EXPECT_EQ(f.Height(), "");
  EXPECT_EQ(f.Comment(), "  two\n  lines  ");
  // Stops the test here if a channel is missing, because the lines below dereference the pointers
  // from Chan().
  ASSERT_EQ(f.Channels(), 2);

  const chan& c = *f.Chan(0);
  // Reading a header does not open the sample files it names.
  EXPECT_EQ(c.Status(), vqr_status::notOpened);
  EXPECT_EQ(c.Channel(), 3);
  // In a}}b}}} the two pairs each give one brace and the last brace closes the value.
  EXPECT_EQ(c.Name(), "a}b}");
  EXPECT_EQ(c.Unit(), "m/s");
  EXPECT_EQ(c.Offset(), 10);
  EXPECT_EQ(c.Samples(), 20);
  EXPECT_EQ(c.Length(), 30);
  EXPECT_EQ(c.Scale(), 0.5);
  EXPECT_EQ(c.Sensitivity(), -2000.0);
  EXPECT_EQ(c.Base(), 1.25);
  EXPECT_EQ(c.Rotation(), 90.0);
  EXPECT_EQ(static_cast<long long>(c.Delay()), 60000000LL);
  // Code() gives a number, not the text of the key: 1 for u3 here and 3 for f4 below.
  EXPECT_EQ(c.Code(), 1);
  EXPECT_EQ(c.Comment(), " }x ");
  // Sample files lie below the header's directory.
  EXPECT_EQ(c.File(), "data/rec.3");
  EXPECT_EQ(f.Chan(1)->File(), "data/sub/rec.4");
  EXPECT_EQ(f.Chan(1)->Code(), 3);
  // The second section has no channel key, and -1 marks the number as not given.
  EXPECT_EQ(f.Chan(1)->Channel(), -1);
}

// Only the file and code keys are present, the two without which the header would be refused. The
// text also has no line break after the magic or after the end marker.
TEST(HeaderFields, DefaultsOfMissingKeys) {
  Parsed p("rec", "[info] file{rec}\n[channel] code{u2}\n[]");
  const ivqr& f = p.file;
  ASSERT_EQ(f.Status(), vqr_status::ok);
  EXPECT_EQ(f.Version(), 100);
  EXPECT_EQ(f.Date(), DT::date(std::string("1 jan 2000 0:0:0")));
  // One second, counted in microseconds.
  EXPECT_EQ(static_cast<long long>(f.Sampling()), 1000000LL);
  EXPECT_EQ(f.Length(), 0);
  // The joined text is empty only if each part is empty, so one comparison covers all five.
  EXPECT_EQ(f.Site() + f.Latitude() + f.Longitude() + f.Height() + f.Comment(), "");
  ASSERT_EQ(f.Channels(), 1);
  const chan& c = *f.Chan(0);
  EXPECT_EQ(c.Channel(), -1);
  EXPECT_EQ(c.Offset(), 0);
  EXPECT_EQ(c.Samples(), 0);
  EXPECT_EQ(c.Scale(), 1.0);
  EXPECT_EQ(c.Sensitivity(), 1.0);
  EXPECT_EQ(c.Base(), 0.0);
  EXPECT_EQ(c.Rotation(), 0.0);
  EXPECT_EQ(static_cast<long long>(c.Delay()), 0LL);
  EXPECT_EQ(c.Name() + c.Unit() + c.Comment(), "");
  EXPECT_EQ(c.File(), "");  // no directory and no "file" key
}

// Reading stops at the unknown code zz, so the later [info] section with site{B} is not reached
// and "A" stands. The faulty channel is not added; the one before it is.
TEST(HeaderFields, FailureKeepsWhatWasRead) {
  Parsed p("rec",
           "[info] site{A} version{7}\n[channel] channel{1} code{u2}\n"
           "[channel] channel{2} code{zz}\n[info] site{B}\n[]");
  EXPECT_EQ(p.file.Status(), vqr_status::headerInvalid);
  EXPECT_EQ(p.file.Site(), "A");
  EXPECT_EQ(p.file.Version(), 7);
  ASSERT_EQ(p.file.Channels(), 1);
  EXPECT_EQ(p.file.Chan(0)->Channel(), 1);
}

// The last value wins, both within a section (version) and across repeated sections (site). A
// later [info] section without a version leaves the earlier 2 in place.
TEST(HeaderFields, EarlierValuesAreReplaced) {
  Parsed p("rec", "[info] site{a} version{1} version{2}\n[info] site{b}\n[info] file{rec}[]");
  ASSERT_EQ(p.file.Status(), vqr_status::ok);
  EXPECT_EQ(p.file.Site(), "b");
  EXPECT_EQ(p.file.Version(), 2);
}

// The second init() runs on the same object and must not inherit "a" or 3 from the first. The path
// set by Parsed stays, which is why file{rec} still matches.
TEST(HeaderFields, ReadingResetsTheDescription) {
  Parsed p("rec", "[info] file{rec} site{a} version{3}[]");
  std::istringstream again("[info] file{rec}[]");
  p.file.init(again);
  EXPECT_EQ(p.file.Status(), vqr_status::ok);
  EXPECT_EQ(p.file.Site(), "");
  EXPECT_EQ(p.file.Version(), 100);
}

// A locale with a decimal comma and grouping, made the global one for a scope.
struct CommaDecimals : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

// The destructor puts the former locale back even when a failed ASSERT leaves the test early, so
// later tests in the same process are not affected.
class GlobalLocale {
 public:
  // std::locale::global returns the locale it replaces, so a single call both installs the new one
  // and saves the old.
  explicit GlobalLocale(const std::locale& loc) : old(std::locale::global(loc)) {}
  ~GlobalLocale() { std::locale::global(old); }

 private:
  std::locale old;
};

TEST(HeaderFields, NumbersReadInTheCLocaleUnderAnotherGlobalLocale) {
  // Has to come before the reader is created, because a stream takes the global locale at its
  // construction. Under this locale '.' separates thousands, so 0.5 and -1.5e2 would be misread if
  // the reader followed it.
  GlobalLocale comma(std::locale(std::locale::classic(), new CommaDecimals));
  TempDir dir;
  writeFile(dir / "rec.vqr", withInfo +
                                 " version{1234}\n[channel] code{u2} scale{0.5} base{-1.5e2}"
                                 " offset{1000} length{2500}\n[]\n");
  ivqr f(dir / "rec");
  ASSERT_EQ(f.Status(), vqr_status::ok);
  EXPECT_EQ(f.Version(), 1234);
  // The channel ends at 1000 + 2500 = 3500.
  EXPECT_EQ(f.Length(), 3500);
  EXPECT_EQ(f.Chan(0)->Scale(), 0.5);
  EXPECT_EQ(f.Chan(0)->Base(), -150.0);
}

TEST(HeaderFields, SampleFilesBelowTheHeadersDirectory) {
  TempDir dir;
  writeFile(dir / "rec.vqr",
            withInfo +
                "[channel] code{u2} file{rec.1}\n[channel] code{u2} file{sub/rec.2}\n"
                "[channel] code{u2}\n[]\n");
  ivqr f(dir / "rec");
  ASSERT_EQ(f.Status(), vqr_status::ok);
  ASSERT_EQ(f.Channels(), 3);
  EXPECT_EQ(f.Chan(0)->File(), dir / "rec.1");
  EXPECT_EQ(f.Chan(1)->File(), dir / "sub/rec.2");
  // Without a file key only the directory and its slash remain. In DefaultsOfMissingKeys, where
  // the header's path has no directory, the same case gives an empty name.
  EXPECT_EQ(f.Chan(2)->File(), dir.path() + "/");
}

// Section markers, read one at a time.
struct MarkerCase {
  std::string text;
  // The marker's first non-blank letter in lower case, ' ' for the end marker "[]", or 0 if there
  // is no complete marker.
  char section;
  std::string rest;  // what the marker leaves unread
  auto fields() const { return std::tie(text); }
};

class Marker : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(Marker, GivesTheSectionCode) {
  const MarkerCase& c = GetParam();
  std::istringstream in(c.text);
  ivqr f;
  EXPECT_EQ(f.rds(in), c.section) << c.text;
  // After a failed read the position in the stream is not specified here, so rest is compared only
  // for complete markers.
  if (c.section != 0) {
    std::string rest;
    std::getline(in, rest, '\0');
    EXPECT_EQ(rest, c.rest);
  }
}

// Blanks before '[' are skipped, any other character there means no marker. In "[ Channel 7 ] a"
// the 'C' becomes 'c', the text up to ']' is dropped and " a" stays unread. The character after
// '[' need not be a letter: "[[]" gives '['.
INSTANTIATE_TEST_SUITE_P(
    Markers, Marker,
    ::testing::Values(MarkerCase{"[info]x", 'i', "x"}, MarkerCase{" \r\n\t[INFO]", 'i', ""},
                      MarkerCase{"[ Channel 7 ] a", 'c', " a"},
                      MarkerCase{"[]\nrest", ' ', "\nrest"}, MarkerCase{"[ \n]", ' ', ""},
                      MarkerCase{"[data]", 'd', ""}, MarkerCase{"[[]", '[', ""},
                      MarkerCase{"", 0, ""}, MarkerCase{"  ", 0, ""}, MarkerCase{"x[info]", 0, ""},
                      MarkerCase{"[info", 0, ""}, MarkerCase{"[  ", 0, ""},
                      MarkerCase{"{info}", 0, ""}));

// Key lines of one section, against a table of three keys.
struct KeyLinesCase {
  std::string text;
  int result;
  auto fields() const { return std::tie(text); }
};

class KeyLines : public ::testing::TestWithParam<KeyLinesCase> {};

// The table mixes a number, a plain string and an asterisk string. rdkey sees them only through
// basic_val pointers, so the value variables and the val objects have to live until the call
// returns.
TEST_P(KeyLines, GiveTheirResultCode) {
  int number = 0;
  std::string text;
  std::string note;
  val<int> kNumber(number, "number", -1);
  val<std::string> kText(text, "text", -1);
  val<std::string> kNote(note, "note*", -1);
  basic_val* keys[] = {&kNumber, &kText, &kNote};
  std::istringstream in(GetParam().text);
  // The first argument is the number of entries in keys and has to change together with the array.
  EXPECT_EQ(ivqr::rdkey(3, keys, in), GetParam().result) << GetParam().text;
}

// "number{1}" and "text{a}" both end at their brace but differ in result: a string has to look
// past the brace for a doubled one and meets the end there, while a number stops at the brace and
// the search for the next name meets it. A name is compared with its case and its asterisk, so
// "Number", "note" and "text*" are unknown. In "nu-mber{1}" the name stops at '-', where a brace
// is required.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyLines,
    ::testing::Values(
        KeyLinesCase{"number{1} text{a} note*{b}\n[next]", vqr_key::atMarker},
        KeyLinesCase{"  \n[", vqr_key::atMarker}, KeyLinesCase{"[", vqr_key::atMarker},
        KeyLinesCase{"text{a}", vqr_key::atMarker},  // closing brace last: the peek meets the end
        KeyLinesCase{"number{1}", vqr_key::endInName}, KeyLinesCase{"", vqr_key::endInName},
        KeyLinesCase{"number", vqr_key::endInName}, KeyLinesCase{"number  ", vqr_key::endInName},
        KeyLinesCase{"note*", vqr_key::endInName}, KeyLinesCase{"number 1}", vqr_key::noBrace},
        KeyLinesCase{"number[", vqr_key::noBrace}, KeyLinesCase{"# x\n[", vqr_key::noBrace},
        KeyLinesCase{"nu-mber{1}", vqr_key::noBrace},
        KeyLinesCase{"Number{1}", vqr_key::unknownKey},
        KeyLinesCase{"note{x}", vqr_key::unknownKey}, KeyLinesCase{"text*{x}", vqr_key::unknownKey},
        KeyLinesCase{"{x}", vqr_key::unknownKey}, KeyLinesCase{"number{x}", vqr_key::badValue},
        KeyLinesCase{"number{1} text{abc", vqr_key::badValue}));

}  // namespace
