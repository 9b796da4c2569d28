// vqrdump FILE: the header's description.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"
#include "vqrdump/dump_fixture.h"

namespace {

using dump_test::vqrdump;
using testing_support::TempDir;
using testing_support::writeFile;

const char* const recordingDescription =
    "file      rec.vqr\n"
    "start     01.01.2000 00:00:00.000000\n"
    "sampling  10s\n"
    "length    3\n"
    "end       01.01.2000 00:00:20.000000\n"
    "channels  3\n"
    "\n"
    "number  name  unit  code  stored\n"
    "1       X     nT    u2    0..2\n"
    "2       T     degC  f4    1..2\n"
    "3       -     -     f4    none\n";

// The name may be given with or without its extension, in any letter case.
class DescribeRecording : public ::testing::TestWithParam<const char*> {};

TEST_P(DescribeRecording, PrintsGridAndChannelTable) {
  TempDir dir;
  dump_test::writeRecording(dir, "rec");
  auto result = vqrdump(dir, {GetParam()});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, recordingDescription);
}

INSTANTIATE_TEST_SUITE_P(Names, DescribeRecording, ::testing::Values("rec", "rec.vqr", "rec.VQR"));

TEST(Describe, FileWithoutChannelsHasAnEmptyGrid) {
  TempDir dir;
  writeFile(dir / "empty.vqr", dump_test::header("empty", "02.03.2024 04:05:06.5", "1.5s", {}));
  auto result = vqrdump(dir, {"empty"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out,
            "file      empty.vqr\n"
            "start     02.03.2024 04:05:06.500000\n"
            "sampling  1.5s\n"
            "length    0\n"
            "end       none\n"
            "channels  0\n");
}

// The columns widen to their longest cell; the stretch is the header's offset and length,
// and the grid's length is the largest channel end.
TEST(Describe, WideCellsAndOffsetStretch) {
  TempDir dir;
  writeFile(dir / "w.vqr", dump_test::header("w", "01.01.2000 00:00:00", "1m",
                                             {{12, "u4", 1000, 5, "long name", "m/s^2"},
                                              {7, "u3", 0, 1, "Z", "V"}}));
  auto result = vqrdump(dir, {"w"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out,
            "file      w.vqr\n"
            "start     01.01.2000 00:00:00.000000\n"
            "sampling  1m\n"
            "length    1005\n"
            "end       01.01.2000 16:44:00.000000\n"
            "channels  2\n"
            "\n"
            "number  name       unit   code  stored\n"
            "12      long name  m/s^2  u4    1000..1004\n"
            "7       Z          V      u3    0..0\n");
}

}  // namespace
