// A recording whose bytes come from elsewhere than its files (a server, an object store):
// its header parsed from a stream, a window's place in the sample file, and the stored
// samples decoded from bytes, each exactly what reading the files gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "chan_fixture.h"
#include "datafile/ivqr.h"
#include "datafile/sample_check.h"
#include "datafile/undef.h"
#include "support/case_names.h"
#include "support/data_files.h"
#include "support/test_support.h"

namespace {

using testing_support::case_printing::operator<<;

using data_files::key;
using testing_support::TempDir;
using testing_support::writeFile;

// The scale is not 1, so the comparison of Scale() below works on a value that the header really
// sets.
std::string channel(int number, int offset, int length, const std::string& code,
                    const std::string& file) {
  return key("channel", number) + key("offset", offset) + key("length", length) +
         key("code", code) + key("file", file) + key("scale", "0.5") + key("base", "3");
}

// The argument is the name written inside the header, which has to match the name it is opened
// under; any name but "rec" makes the tests here end in fileNameMismatch. The channels differ in
// offset, code and directory, and the txt channel has no samples, which keeps its code acceptable.
std::string headerNamed(const std::string& named) {
  return data_files::header(key("date", "01.01.2000 00:00:00") + key("sampling", "10s") +
                                key("site", "station") + key("file", named),
                            {channel(1, 2, 5, "u3", "rec.1"), channel(2, 0, 4, "f4", "sub/rec.2"),
                             channel(3, 0, 0, "txt", "rec.3")});
}

TEST(HeaderFromBytes, DescribesWhatTheFileDescribes) {
  TempDir dir;
  writeFile(dir / "rec.vqr", headerNamed("rec"));
  ivqr fromFile(dir / "rec");
  std::istringstream bytes(headerNamed("rec"));
  ivqr fromBytes;
  // The first argument only names the recording, and the header comes from the stream. The .vqr
  // ending is dropped from the name, as File() shows below; the later open passes a name without
  // it.
  ASSERT_TRUE(fromBytes.open("https://host:8080/a/rec.vqr", bytes));
  ASSERT_EQ(fromFile.Status(), vqr_status::ok);
  EXPECT_EQ(fromBytes.File(), "https://host:8080/a/rec");
  EXPECT_EQ(fromBytes.Length(), fromFile.Length());
  EXPECT_EQ(fromBytes.Site(), "station");
  // The sampling interval of 10s comes out in microseconds.
  EXPECT_EQ(static_cast<long long>(fromBytes.Sampling()), 10000000LL);
  ASSERT_EQ(fromBytes.Channels(), 3);
  for (int i = 0; i < 3; ++i) {
    const chan& a = *fromBytes.Chan(i);
    const chan& b = *fromFile.Chan(i);
    EXPECT_EQ(a.Code(), b.Code());
    EXPECT_EQ(a.Offset(), b.Offset());
    EXPECT_EQ(a.Samples(), b.Samples());
    EXPECT_EQ(a.Scale(), b.Scale());
    // The sample files lie beside the header, wherever that is.
    EXPECT_EQ(a.File().substr(std::string("https://host:8080/a/").size()),
              b.File().substr(dir.path().size() + 1));
  }
  // A file stream binds as well: the header reader takes any std::istream.
  std::ifstream file(dir / "rec.vqr", std::ios::binary);
  ivqr fromStream;
  EXPECT_TRUE(fromStream.open(dir / "rec", file));
  EXPECT_EQ(fromStream.Channels(), 3);
  // Nothing was opened: the code alone is what the header shows to be wrong.
  EXPECT_EQ(vqr_check::checkCode(*fromBytes.Chan(0)), vqr_check::SampleFault::none);
  // A txt channel passes here because it has no samples; the code is a fault only once there is
  // something to store.
  EXPECT_EQ(vqr_check::checkCode(*fromBytes.Chan(2)), vqr_check::SampleFault::none);
}

struct BytesCase {
  const char* name;
  std::string bytes;
  int status;
};

class HeaderBytesRefused : public ::testing::TestWithParam<BytesCase> {};

// The file is named rec.vqr on disk and in the stream's name alike, so both ways of opening face
// the same name check and can differ only in where the bytes come from.
TEST_P(HeaderBytesRefused, WithTheStatusOfTheSameFile) {
  const BytesCase& c = GetParam();
  TempDir dir;
  writeFile(dir / "rec.vqr", c.bytes);
  std::istringstream bytes(c.bytes);
  ivqr f;
  EXPECT_FALSE(f.open("memory://rec.vqr", bytes));
  EXPECT_EQ(f.Status(), c.status);
  EXPECT_EQ(ivqr(dir / "rec").Status(), c.status);
}

// The cases fail at successive stages: no bytes, a first line of another kind, a recognised first
// line with a body cut off after 60 characters in total, and a complete header whose only fault is
// its name.
INSTANTIATE_TEST_SUITE_P(
    Headers, HeaderBytesRefused,
    ::testing::Values(BytesCase{"Empty", "", vqr_status::headerShort},
                      BytesCase{"Compressed", "#vqrBZ20\n[]\n", vqr_status::compressedHeader},
                      BytesCase{"OtherMagic", "#vqrTXT1\n[]\n", vqr_status::unknownHeader},
                      BytesCase{"Cut", headerNamed("rec").substr(0, 60), vqr_status::headerInvalid},
                      BytesCase{"OtherName", headerNamed("other"), vqr_status::fileNameMismatch}),
    testing_support::namedBy(&BytesCase::name));

struct WindowCase {
  const char* name;
  int first;
  int count;
  // The values are listed as positions before, inside and after the stored stretch, then the byte
  // offset in the sample file and the number of bytes to fetch.
  stored_window expected;  // of a u3 channel storing grid positions 10 .. 19
};

std::string text(const stored_window& w) {
  std::ostringstream out;
  out << "{" << w.before << ", " << w.inside << ", " << w.after << ", " << w.at << ", " << w.bytes
      << "}";
  return out.str();
}

class StoredWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(StoredWindow, SplitsTheWindowAtTheStoredStretch) {
  const WindowCase& c = GetParam();
  chan_fixture::description d;
  d.code = "u3";
  d.offset = 10;
  d.length = 10;
  // The directory need not exist: the window is worked out from the channel's description without
  // touching a sample file.
  const auto ch = chan_fixture::described(d, "/nowhere/", vqr_mode::read);
  const stored_window w = ch->storedWindow(c.first, c.count);
  EXPECT_EQ(w.before, c.expected.before) << text(w);
  EXPECT_EQ(w.inside, c.expected.inside) << text(w);
  EXPECT_EQ(w.after, c.expected.after) << text(w);
  EXPECT_EQ(w.at, c.expected.at) << text(w);
  EXPECT_EQ(w.bytes, c.expected.bytes) << text(w);
}

// IntoTheEnd asks for positions 18 to 22: two are stored and three lie after. Its bytes start at
// (18 - 10) * 3 = 24 and run for 2 * 3 = 6. The first three numbers add up to the count asked for,
// and with nothing inside, offset and bytes are both 0, even where the empty window starts within
// the stretch.
INSTANTIATE_TEST_SUITE_P(Windows, StoredWindow,
                         ::testing::Values(WindowCase{"Inside", 12, 3, {0, 3, 0, 6, 9}},
                                           WindowCase{"Whole", 10, 10, {0, 10, 0, 0, 30}},
                                           WindowCase{"Around", 5, 20, {5, 10, 5, 0, 30}},
                                           WindowCase{"Before", 0, 4, {4, 0, 0, 0, 0}},
                                           WindowCase{"After", 25, 4, {0, 0, 4, 0, 0}},
                                           WindowCase{"IntoTheEnd", 18, 5, {0, 2, 3, 24, 6}},
                                           WindowCase{"Empty", 12, 0, {0, 0, 0, 0, 0}}),
                         testing_support::namedBy(&WindowCase::name));

struct DecodeCase {
  const char* name;
  std::string code;
  std::string bytes;
};

class DecodeBytes : public ::testing::TestWithParam<DecodeCase> {};

// Markers, the bounds of each code and floats past the undefined threshold decode to the
// very values a read of the same bytes from a sample file gives.
TEST_P(DecodeBytes, GivesWhatAReadOfTheFileGives) {
  const DecodeCase& c = GetParam();
  TempDir dir;
  writeFile(dir / "rec.1", c.bytes);
  chan_fixture::description d;
  d.code = c.code;
  // The gain is 0.25 * 3 = 0.75 and the base -7.5, so a slip in either shows: the u2 number 0
  // stands for -32767 * 0.75 - 7.5 = -24582.75, and 32767 for -7.5.
  d.scale = 0.25;
  d.sensitivity = 3.0;
  d.base = -7.5;
  // u4 and f4 share the last branch. The length derived from it has to match the bytes, or the
  // read would run past the end of the file or leave samples out.
  const int size = c.code == "u2" ? 2 : c.code == "u3" ? 3 : 4;
  d.length = static_cast<int>(c.bytes.size()) / size;
  const auto ch = chan_fixture::described(d, dir.path() + "/", vqr_mode::read);
  std::vector<double> read(static_cast<std::size_t>(d.length));
  ASSERT_EQ(ch->read(d.length, read.data(), 0), vqr_status::ok);
  // Filled with 1.0, which none of the cases decodes to, so a sample that decode skipped would
  // show as a difference.
  std::vector<double> decoded(read.size(), 1.0);
  ASSERT_TRUE(
      ch->decode(d.length, reinterpret_cast<const unsigned char*>(c.bytes.data()), decoded.data()));
  for (std::size_t i = 0; i < read.size(); ++i) {
    // Compared as bits, since == would take 0.0 and -0.0 for equal.
    std::uint64_t a, b;
    std::memcpy(&a, &read[i], sizeof a);
    std::memcpy(&b, &decoded[i], sizeof b);
    EXPECT_EQ(a, b) << i << ": " << read[i] << " " << decoded[i];
  }
}

// Each integer code is tried at 0, at its midpoint, at the largest valid number and at the marker
// one above it, such as 65534 and 65535 for u2. Among the floats, 3e38 exceeds the threshold
// without being the marker, and 1e-40 is subnormal.
INSTANTIATE_TEST_SUITE_P(
    Codes, DecodeBytes,
    ::testing::Values(
        DecodeCase{"U2", "u2", data_files::stored({0, 1, 32767, 65534, 65535}, 2)},
        DecodeCase{"U3", "u3", data_files::stored({0, 8388607, 16777214, 16777215}, 3)},
        DecodeCase{"U4", "u4", data_files::stored({0, 2147483647, 4294967294u, 4294967295u}, 4)},
        DecodeCase{"F4", "f4",
                   data_files::floats({0.0f, -1.5f, 3e38f, data_files::undefinedFloat, 1e-40f})}),
    testing_support::namedBy(&DecodeCase::name));

// A refusal leaves the output as it was, hence the preset 1.0, so a caller has to look at the
// result before using the values. With no sample size, a window of such a channel also has no
// bytes to fetch.
TEST(DecodeBytes, NothingForACodeWithoutStoredForm) {
  chan_fixture::description d;
  d.code = "txt";
  const auto ch = chan_fixture::described(d, "/nowhere/", vqr_mode::read);
  double value = 1.0;
  const unsigned char bytes[4] = {};
  EXPECT_FALSE(ch->decode(1, bytes, &value));
  EXPECT_EQ(value, 1.0);
  EXPECT_EQ(ch->storedWindow(0, 3).bytes, 0);
}

}  // namespace
