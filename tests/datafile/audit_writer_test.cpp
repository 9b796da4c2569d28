// Writing a data file: the paths of vqr that the other writer tests leave open (the
// number of a copied channel, sample files already on disk, a second file on an open
// object, repeated channel numbers).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "datafile/vqr.h"
#include "support/test_support.h"
#include "vqr_files.h"

using testing_support::fileExists;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;
using vqr_files::numbers;
using vqr_files::samples;

namespace {

const std::vector<double> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

struct CopyNumber {
  int argument;
  int number;
};

void PrintTo(const CopyNumber& c, std::ostream* os) { *os << ::testing::PrintToString(c.argument); }

class CopiedChannel : public testing::TestWithParam<CopyNumber> {};

// 0 is a number like any other; only a negative argument takes the source's.
TEST_P(CopiedChannel, TakesTheArgumentUnlessNegative) {
  TempDir dir;
  vqr other;
  other.create(dir / "src");
  const chan* source = other.add(4, vqr_code::f4, 0);
  vqr out;
  out.create(dir / "rec");
  chan* copy = out.add(source, GetParam().argument);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Channel(), GetParam().number);
  EXPECT_EQ(copy->File(), dir / "rec." + std::to_string(GetParam().number));
}

INSTANTIATE_TEST_SUITE_P(Vqr, CopiedChannel,
                         testing::Values(CopyNumber{0, 0}, CopyNumber{7, 7}, CopyNumber{-1, 4},
                                         CopyNumber{-5, 4}));

// A sample file left on disk is emptied by a new file, kept by an update.
TEST(Vqr, CreateTruncatesAnOldSampleFile) {
  TempDir dir;
  writeFile(dir / "rec.1", std::string(100, 'x'));
  vqr out;
  out.create(dir / "rec");
  out.add(1, vqr_code::f4, 0);
  ASSERT_EQ(out.write(1, 1, ten.data()), vqr_status::ok);
  ASSERT_TRUE(out.close(vqr_header::text));
  EXPECT_EQ(readFile(dir / "rec.1").size(), 4u);
}

TEST(Vqr, OpenOnAnOpenObjectClosesTheFirstFile) {
  TempDir dir;
  ASSERT_TRUE(vqr_files::makeFile(dir / "old", {2}, ten));
  vqr out;
  out.create(dir / "first");
  out.add(1, vqr_code::f4, 0);
  out.write(1, 10, ten.data());
  EXPECT_TRUE(out.open(dir / "old.vqr"));
  EXPECT_EQ(numbers(out), std::vector<int>{2});
  ivqr first(dir / "first");
  ASSERT_EQ(first.Status(), vqr_status::ok);
  EXPECT_EQ(samples(first, 1, 10), ten);
}

// Two sections with one number, as a header may hold: write and remove use the last.
TEST(VqrUpdate, RepeatedNumberMeansTheLastChannel) {
  TempDir dir;
  writeFile(dir / "rec.vqr",
            "#vqrTXT0\n[info]\n file{rec}\n"
            "[channel]\n channel{1}\n code{f4}\n file{rec.a}\n"
            "[channel]\n channel{1}\n code{f4}\n file{rec.b}\n[]\n");
  vqr up;
  ASSERT_TRUE(up.open(dir / "rec"));
  ASSERT_EQ(up.write(1, 10, ten.data()), vqr_status::ok);
  EXPECT_FALSE(fileExists(dir / "rec.a"));
  EXPECT_EQ(readFile(dir / "rec.b").size(), 40u);
  EXPECT_TRUE(up.remove(1));
  ASSERT_EQ(up.Channels(), 1);
  EXPECT_EQ(up.Chan(0)->File(), dir / "rec.a");
  EXPECT_TRUE(up.close(vqr_header::text));
  EXPECT_NE(readFile(dir / "rec.vqr").find(" file{rec.a}\n[]\n"), std::string::npos);
}

}  // namespace
