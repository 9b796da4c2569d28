// Channels whose description comes from a header: where their sample files may lie, and
// sample files past 2 GiB.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "chan_fixture.h"
#include "datafile/chan.h"
#include "support/case_names.h"
#include "support/test_support.h"

namespace {

using testing_support::case_printing::operator<<;

using testing_support::fileExists;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

// The header lies in DIR/data/; a file value may point next to it, into DIR.
struct PathCase {
  const char* label;
  const char* file;   // the header's "file" value
  const char* lands;  // where that is, below DIR
  bool leaves;        // has a ".." segment
};

class HeaderPath : public ::testing::TestWithParam<PathCase> {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir / "data/sub");
    writeFile(dir / GetParam().lands, "\x01\x80\x02\x80");
  }
  std::unique_ptr<chan> channel(int mode) {
    chan_fixture::description d;
    d.file = GetParam().file;
    d.length = 2;
    auto c = chan_fixture::described(d, dir / "data/", mode);
    EXPECT_EQ(c->Status(), vqr_status::notOpened);
    return c;
  }
  TempDir dir;
};

TEST_P(HeaderPath, UpdateRefusesFilesOutsideTheDirectory) {
  const PathCase& p = GetParam();
  auto c = channel(vqr_mode::update);
  const double v[] = {5, 6};
  EXPECT_EQ(c->write(2, v), p.leaves ? 9 : 0);
  const std::string old = "\x01\x80\x02\x80";
  EXPECT_EQ(readFile(dir / p.lands), p.leaves ? old : old + "\x04\x80\x05\x80");
}

TEST_P(HeaderPath, UpdateRefusesToEmptyFilesOutsideTheDirectory) {
  const PathCase& p = GetParam();
  auto c = channel(vqr_mode::update);
  EXPECT_EQ(c->errase(0), p.leaves ? 9 : 0);
  EXPECT_EQ(c->errase(0), p.leaves ? 9 : 0);  // still refused: the mode has not changed
  EXPECT_EQ(readFile(dir / p.lands), p.leaves ? "\x01\x80\x02\x80" : "");
}

TEST_P(HeaderPath, ReadingIsAllowedAnywhere) {
  auto c = channel(vqr_mode::read);
  double buffer[2];
  EXPECT_EQ(c->read(2, buffer, 0), 0);
  EXPECT_EQ(buffer[0], 2.0);
  EXPECT_EQ(buffer[1], 3.0);
}

TEST_P(HeaderPath, CreateModeIsNotRestricted) {
  auto c = channel(vqr_mode::create);
  const double v = 1;
  EXPECT_EQ(c->write(1, &v), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, HeaderPath,
    ::testing::Values(
        PathCase{"parent", "../rec.1", "rec.1", true},
        PathCase{"parent_inside", "sub/../../rec.1", "rec.1", true},
        PathCase{"back_and_forth", "sub/../rec.1", "data/rec.1", true},
        // Here a backslash is part of a name; a header written elsewhere may mean a separator.
        PathCase{"backslashes", "sub\\..\\..\\rec.1", "data/sub\\..\\..\\rec.1", true},
        PathCase{"plain", "rec.1", "data/rec.1", false},
        PathCase{"below", "sub/rec.1", "data/sub/rec.1", false},
        PathCase{"dots_in_a_name", "..rec..1", "data/..rec..1", false},
        PathCase{"dot_segment", "./sub/rec.1", "data/sub/rec.1", false}),
    testing_support::namedBy(&PathCase::label));

// The header's own directory may be reached through "..": only the header's file value
// is held to its directory.
TEST(HeaderPathOfTheHeader, UpdateAcceptsAHeaderDirectoryReachedThroughParent) {
  TempDir dir;
  std::filesystem::create_directories(dir / "data");
  writeFile(dir / "data/rec.1", "\x01\x80");
  chan_fixture::description d;
  d.file = "rec.1";
  d.length = 1;
  auto c = chan_fixture::described(d, dir / "data/../data/", vqr_mode::update);
  const double v = 5;
  EXPECT_EQ(c->write(1, &v), 0);
  EXPECT_EQ(readFile(dir / "data/rec.1"), "\x01\x80\x04\x80");
}

// A u4 channel of 600 million samples: its file (sparse, 2.4 GB) passes 2^31 bytes.
class LargeFile : public ::testing::Test {
 protected:
  static constexpr int samples = 600000000;
  static constexpr std::int64_t bytes = std::int64_t(samples) * 4;
  static_assert(bytes > (std::int64_t(1) << 31));

  void SetUp() override {
    { std::ofstream(dir / "big.1", std::ios::binary); }
    std::filesystem::resize_file(dir / "big.1", bytes);
    chan_fixture::description d;
    d.code = "u4";
    d.offset = 1000;
    d.length = samples;
    d.file = "big.1";
    c = chan_fixture::described(d, dir.path() + "/", vqr_mode::update);
    ASSERT_EQ(c->Status(), vqr_status::notOpened);
  }
  std::string bytesAt(std::int64_t at, int n) {
    std::ifstream in(dir / "big.1", std::ios::binary);
    in.seekg(at);
    std::string text(static_cast<std::size_t>(n), '\0');
    in.read(text.data(), n);
    return in ? text : std::string();
  }
  TempDir dir;
  std::unique_ptr<chan> c;
};

TEST_F(LargeFile, ReadsAndWritesPastTwoGigabytes) {
  const int pos = 1000 + samples - 10;  // byte 2399999960
  const double v = 123.0;
  ASSERT_EQ(c->rewrite(1, &v, pos), 0);
  EXPECT_EQ(c->Samples(), samples);
  EXPECT_EQ(bytesAt(std::int64_t(samples - 10) * 4, 4), std::string("\x7A\x00\x00\x80", 4));

  double back[2] = {0, 0};
  ASSERT_EQ(c->read(2, back, pos - 1), 0);
  EXPECT_EQ(back[0], -2147483647.0);  // a hole reads as zero bytes
  EXPECT_EQ(back[1], 123.0);
}

TEST_F(LargeFile, AppendsPastTwoGigabytes) {
  const double v[] = {5, 6};
  ASSERT_EQ(c->write(2, v), 0);
  EXPECT_EQ(c->Length(), 1000 + samples + 2);
  EXPECT_EQ(std::filesystem::file_size(dir / "big.1"), std::uintmax_t(bytes + 8));
  EXPECT_EQ(bytesAt(bytes, 8), std::string("\x04\x00\x00\x80\x05\x00\x00\x80", 8));
}

}  // namespace
