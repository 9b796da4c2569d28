// The header writer's exact output: key lines, number and string forms, the C locale.
#include <gtest/gtest.h>

#include <locale>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "datafile/vqr.h"
#include "support/case_names.h"
#include "support/test_support.h"

using testing_support::readFile;
using testing_support::TempDir;

namespace {

using testing_support::case_printing::operator<<;

// The header of a data file "rec" with one "f4" channel of 3600 one-second samples.
const char* const recHeader =
    "#vqrTXT0\n"
    "[info]\n"
    " version{100}\n"
    " date{01.01.2000 00:00:00.000000}\n"
    " sampling{1s}\n"
    " length{3600}\n"
    " channels{1}\n"
    " site{}\n"
    " latitude{}\n"
    " longitude{}\n"
    " height{}\n"
    " comment*{}\n"
    " file{rec}\n"
    "[channel]\n"
    " offset{0}\n"
    " length{3600}\n"
    " channel{1}\n"
    " name{X}\n"
    " unit{V}\n"
    " sensitivity{1}\n"
    " scale{1}\n"
    " base{0}\n"
    " rotation{0}\n"
    " delay{0s}\n"
    " code{f4}\n"
    " comment*{}\n"
    " file{rec.1}\n"
    "[]\n";

// Returns what chan::wrs writes for one channel. headerDir is the directory that the "file" value
// is made relative to; it is passed on even when empty, and "sub/rec" then stays "sub/rec.1",
// where wrs without a directory would write "rec.1".
std::string channelSection(const chan& channel, const std::string& headerDir = std::string()) {
  std::ostringstream out;
  channel.wrs(out, headerDir);
  return out.str();
}

// The value of the first key line " key{...}\n" in text, or "<missing>".
std::string valueOf(const std::string& text, const std::string& key) {
  // The leading blank and the brace make the key match whole: "comment" does not find "
  // comment*{". In a full header the [info] keys come first, so "length" and "file" give the
  // recording's values, not a channel's.
  const std::string start = " " + key + "{";
  const auto at = text.find(start);
  if (at == std::string::npos) return "<missing>";
  const auto from = at + start.size();
  // Looks for the brace with its newline, since a closing brace within a value is doubled: for "
  // file{r}}.1}\n" the value is "r}}.1", still in its written form.
  const auto end = text.find("}\n", from);
  return text.substr(from, end - from);
}

TEST(HeaderWriter, WritesTheRecExampleByteForByte) {
  TempDir dir;
  {
    // The block ends the writer's life before the files are read back.
    vqr out;
    ASSERT_TRUE(out.create(dir / "rec"));
    chan* x = out.add(1, vqr_code::f4, 0);
    ASSERT_NE(x, nullptr);
    x->Name("X").Unit("V");
    const std::vector<double> zeros(3600, 0.0);
    ASSERT_EQ(out.write(1, 3600, zeros.data()), vqr_status::ok);
    // Sets the length in [info]; the channel's own "length{3600}" comes from the samples written
    // above.
    out.Length(3600);
    ASSERT_TRUE(out.close(vqr_header::text));
  }
  EXPECT_EQ(readFile(dir / "rec.vqr"), recHeader);
  // An f4 sample takes four bytes, so the file holds 14400 bytes and nothing besides the samples.
  EXPECT_EQ(readFile(dir / "rec.1").size(), 3600u * 4);
}

TEST(HeaderWriter, TypeIndexSelectsTheMagic) {
  // Declared before out and so destroyed after it: the directory must still be there when out
  // writes its header.
  TempDir dir;  // the destructor writes the header
  vqr out;
  out.create(dir / "rec");
  std::ostringstream text, compressed;
  out.wrs(text, 0);
  out.wrs(compressed, 1);
  EXPECT_EQ(text.str().substr(0, 15), "#vqrTXT0\n[info]");
  EXPECT_EQ(compressed.str().substr(0, 15), "#vqrBZ20\n[info]");
  // Past the eight bytes of the magic the two texts are equal: wrs changes only the magic for
  // index 1 and leaves the body as plain text.
  EXPECT_EQ(text.str().substr(8), compressed.str().substr(8));
  EXPECT_EQ(text.str().find("[channel]"), std::string::npos);
  EXPECT_EQ(text.str().substr(text.str().size() - 3), "[]\n");
}

struct DoubleForm {
  double value;
  const char* text;
  // std::tie keeps a reference to value, so the result must not outlive the case.
  auto fields() const { return std::tie(value); }
};

class DoubleForms : public testing::TestWithParam<DoubleForm> {};

TEST_P(DoubleForms, HaveSixSignificantDigitsInGeneralNotation) {
  chan channel("rec", 1, vqr_code::f4, 0, vqr_mode::create);
  // The four keys get one value, so a key written with a precision or notation of its own would
  // show.
  channel.Scale(GetParam().value).Sensitivity(GetParam().value).Base(GetParam().value);
  channel.Rotation(GetParam().value);
  const std::string section = channelSection(channel);
  for (const char* key : {"scale", "sensitivity", "base", "rotation"})
    EXPECT_EQ(valueOf(section, key), GetParam().text) << key;
}

// The notation follows the decimal exponent: 100000 has exponent 5, below the six digits, and
// stays plain, while 1234567 has 6 and becomes 1.23457e+06. At the small end 0.00001, with
// exponent -5, is already written as 1e-05.
INSTANTIATE_TEST_SUITE_P(HeaderWriter, DoubleForms,
                         testing::Values(DoubleForm{1.0, "1"}, DoubleForm{0.5, "0.5"},
                                         DoubleForm{0.00001, "1e-05"},
                                         DoubleForm{1234567.0, "1.23457e+06"},
                                         DoubleForm{0.123456789, "0.123457"},
                                         DoubleForm{-2.5, "-2.5"}, DoubleForm{100000.0, "100000"},
                                         DoubleForm{1e100, "1e+100"}, DoubleForm{0.0, "0"}));

struct StringForm {
  const char* value;
  const char* text;
  auto fields() const { return std::tie(value); }
};

class StringForms : public testing::TestWithParam<StringForm> {};

TEST_P(StringForms, DoubleEveryClosingBraceAndNothingElse) {
  chan channel("rec", 1, vqr_code::f4, 0, vqr_mode::create);
  channel.Name(GetParam().value).Unit(GetParam().value).Comment(GetParam().value);
  const std::string section = channelSection(channel);
  const std::string expected = GetParam().text;
  // The search takes in the key, the opening brace and the line's end, so one brace too few or too
  // many fails. The value "}" must give " name{}}}\n": two braces for the value and one that ends
  // it.
  EXPECT_NE(section.find(" name{" + expected + "}\n"), std::string::npos) << section;
  EXPECT_NE(section.find(" unit{" + expected + "}\n"), std::string::npos) << section;
  EXPECT_NE(section.find(" comment*{" + expected + "}\n"), std::string::npos) << section;
}

INSTANTIATE_TEST_SUITE_P(HeaderWriter, StringForms,
                         testing::Values(StringForm{"", ""}, StringForm{"a}b}", "a}}b}}"},
                                         StringForm{"}", "}}"}, StringForm{"{x}", "{x}}"},
                                         StringForm{"two\n  lines ", "two\n  lines "},
                                         StringForm{"a  b\tc", "a  b\tc"}));

// The order is the writer's, not that of the calls: Scale is set before Sensitivity but written
// after it. The length is 0 because no sample was written, and the delay of 1500000 microseconds
// comes out as 1.5s.
TEST(HeaderWriter, ChannelSectionKeysInOrder) {
  chan channel("/data/rec", 7, vqr_code::u2, 12, vqr_mode::create);
  channel.Name("Z").Unit("nT").Scale(2).Sensitivity(0.25).Base(-1).Rotation(90);
  channel.Delay(DT::time(1500000)).Comment("c");
  EXPECT_EQ(channelSection(channel, "/data/"),
            "[channel]\n offset{12}\n length{0}\n channel{7}\n name{Z}\n unit{nT}\n"
            " sensitivity{0.25}\n scale{2}\n base{-1}\n rotation{90}\n delay{1.5s}\n"
            " code{u2}\n comment*{c}\n file{rec.7}\n");
}

using CodeForm = std::pair<int, std::string>;  // printed by value: a stable test name

class CodeForms : public testing::TestWithParam<CodeForm> {};

// A code without a name, such as -1 or 5, still gives a "code" line, with "***" as its value.
TEST_P(CodeForms, NameTheCodeOrAPlaceholder) {
  chan channel("rec", 1, GetParam().first, 0, vqr_mode::create);
  EXPECT_EQ(valueOf(channelSection(channel), "code"), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(HeaderWriter, CodeForms,
                         testing::Values(CodeForm{vqr_code::u2, "u2"}, CodeForm{vqr_code::u3, "u3"},
                                         CodeForm{vqr_code::u4, "u4"}, CodeForm{vqr_code::f4, "f4"},
                                         CodeForm{vqr_code::txt, "txt"}, CodeForm{-1, "***"},
                                         CodeForm{5, "***"}));

struct FileForm {
  const char* path;  // the channel's path, to which ".1" is added
  // Ends with its separator, or is empty for a header named without a directory.
  const char* headerDir;
  const char* text;
  auto fields() const { return std::tie(path); }
};

class FileForms : public testing::TestWithParam<FileForm> {};

TEST_P(FileForms, AreRelativeToTheHeaderDirectory) {
  chan channel(GetParam().path, 1, vqr_code::f4, 0, vqr_mode::create);
  EXPECT_EQ(valueOf(channelSection(channel, GetParam().headerDir), "file"), GetParam().text);
}

// A path that begins with the header's directory loses just that part, so "/data/sub/rec" keeps
// "sub/". One that does not, such as "/elsewhere/rec", is cut to its name part. The closing brace
// is doubled here as in other strings.
INSTANTIATE_TEST_SUITE_P(HeaderWriter, FileForms,
                         testing::Values(FileForm{"/data/rec", "/data/", "rec.1"},
                                         FileForm{"rec", "", "rec.1"},
                                         FileForm{"/data/sub/rec", "/data/", "sub/rec.1"},
                                         FileForm{"sub/rec", "", "sub/rec.1"},
                                         FileForm{"/elsewhere/rec", "/data/", "rec.1"},
                                         FileForm{"C:rec", "C:", "rec.1"},
                                         FileForm{"a\\b/r}", "a\\b/", "r}}.1"}));

// On its own, a channel section names the sample file by its name part alone.
TEST(HeaderWriter, ChannelSectionAloneWritesTheNamePart) {
  chan channel("/data/sub/rec", 1, vqr_code::f4, 0, vqr_mode::create);
  std::ostringstream out;
  channel.wrs(out);
  EXPECT_EQ(valueOf(out.str(), "file"), "rec.1");
  // "/data/sub/" is the channel's own directory, and taking it off leaves the same "rec.1".
  EXPECT_EQ(out.str(), channelSection(channel, "/data/sub/"));
}

TEST(HeaderWriter, DirectoryPartOfTheOwnFileIsNotWritten) {
  vqr out;
  out.create("/data/run/rec");
  std::ostringstream text;
  out.wrs(text, 0);
  EXPECT_EQ(valueOf(text.str(), "file"), "rec");
}

// A locale that writes numbers the way many national locales do: decimal comma and
// digit groups.
struct GroupedComma : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // The byte 3 is a group size, not the character '3', and the last size repeats: 1234567 would be
  // written as 1.234.567.
  std::string do_grouping() const override { return "\3"; }
};

// Makes the grouped locale global for the length of a test. Streams built meanwhile start with it,
// so even a stream that nobody imbued would write a decimal comma.
class ForeignLocale : public testing::Test {
 protected:
  void SetUp() override { previous = std::locale::global(grouped); }
  void TearDown() override { std::locale::global(previous); }
  // The locale owns the facet made with new and deletes it with its last copy.
  const std::locale grouped{std::locale::classic(), new GroupedComma};
  std::locale previous;
};

TEST_F(ForeignLocale, LeavesNumbersInTheCLocaleAndRestoresTheStream) {
  TempDir dir;
  vqr out;
  out.create(dir / "rec");
  out.Length(1234567);
  chan* channel = out.add(1234, vqr_code::f4, 56789);
  channel->Scale(0.5).Base(1234.5);
  std::ostringstream plain;
  out.wrs(plain, 0);

  std::ostringstream foreign;
  foreign.imbue(grouped);
  // Left in force, these would turn the offset 56789 into ddd5 and the scale 0.5 into a signed
  // form with an exponent.
  foreign << std::hex << std::showpos << std::scientific;
  foreign.precision(2);
  out.wrs(foreign, 0);
  EXPECT_EQ(foreign.str(), plain.str());
  // Equal texts alone prove little, since plain was also built under the grouped global locale and
  // both could be wrong alike. The values below settle it.
  EXPECT_EQ(valueOf(plain.str(), "length"), "1234567");
  EXPECT_EQ(valueOf(plain.str(), "scale"), "0.5");
  EXPECT_EQ(valueOf(plain.str(), "base"), "1234.5");
  EXPECT_EQ(valueOf(plain.str(), "offset"), "56789");

  // The caller's settings are back.
  EXPECT_EQ(std::use_facet<std::numpunct<char>>(foreign.getloc()).decimal_point(), ',');
  EXPECT_TRUE(foreign.flags() & std::ios_base::hex);
  EXPECT_TRUE(foreign.flags() & std::ios_base::showpos);
  EXPECT_EQ(foreign.precision(), 2);
}

}  // namespace
