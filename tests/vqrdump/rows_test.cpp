// --from, --to and --count: which rows of the grid the samples modes show.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/test_support.h"
#include "vqrdump/dump_fixture.h"

namespace {

using testing_support::case_printing::operator<<;

using dump_test::vqrdump;
using testing_support::TempDir;

using dump_test::joined;

struct RowsCase {
  std::vector<std::string> options;
  int first, end;  // rows of recordingRows expected
  auto fields() const { return std::tie(options); }
};

class ChosenRows : public ::testing::TestWithParam<RowsCase> {};

TEST_P(ChosenRows, FromToAndCount) {
  TempDir dir;
  dump_test::writeRecording(dir, "rec");
  auto result = vqrdump(dir, joined({"rec", "--csv"}, GetParam().options));
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, dump_test::recordingCsv(GetParam().first, GetParam().end));
}

INSTANTIATE_TEST_SUITE_P(
    Indices, ChosenRows,
    ::testing::Values(RowsCase{{"--to", "1"}, 0, 2}, RowsCase{{"--to", "0"}, 0, 1},
                      RowsCase{{"--to", "99"}, 0, 3}, RowsCase{{"--from", "1", "--to", "1"}, 1, 2},
                      RowsCase{{"--to", "2147483647"}, 0, 3},
                      // A range that holds no grid index: the header row alone.
                      RowsCase{{"--from", "2", "--to", "1"}, 0, 0},
                      RowsCase{{"--from", "5", "--to", "9"}, 0, 0}));

INSTANTIATE_TEST_SUITE_P(
    Instants, ChosenRows,
    ::testing::Values(RowsCase{{"--from", "01.01.2000 00:00:10"}, 1, 3},
                      RowsCase{{"--from", "1 jan 2000 0:0:20"}, 2, 3},
                      RowsCase{{"--from", "2000-01-01T00:00:00"}, 0, 3},
                      RowsCase{{"--to", "2000-01-01T00:00:20.000000"}, 0, 3},
                      RowsCase{{"--from", "@946684810", "--count", "1"}, 1, 2},
                      RowsCase{{"--from", "1", "--to", "@946684810.0"}, 1, 2},
                      // Between grid points: --from takes the next one, --to the one before.
                      RowsCase{{"--from", "2000-01-01T00:00:00.000001"}, 1, 3},
                      RowsCase{{"--from", "01.01.2000 00:00:19.999999"}, 2, 3},
                      RowsCase{{"--to", "2000-01-01T00:00:19.999999"}, 0, 2},
                      RowsCase{{"--to", "@946684809.5"}, 0, 1},
                      RowsCase{{"--from", "@946684801", "--to", "@946684809"}, 0, 0},
                      // ISO 8601 as people type it, with offsets applied to UTC instants.
                      RowsCase{{"--to", "2000-01-01"}, 0, 1},
                      RowsCase{{"--from", "2000-01-01 00:00"}, 0, 3},
                      RowsCase{{"--from", "2000-01-01T00:00:10Z"}, 1, 3},
                      RowsCase{{"--from", "2000-01-01T01:00:05+01:00"}, 1, 3},
                      RowsCase{{"--to", "1999-12-31T23:00:15-01:00"}, 0, 2}));

struct OutsideCase {
  std::vector<std::string> options;
  std::string shown;
  auto fields() const { return std::tie(options); }
};

class OutsideTheGrid : public ::testing::TestWithParam<OutsideCase> {};

// An instant before the first or after the last grid instant is an error of the request:
// one line, exit 1, in every samples mode.
TEST_P(OutsideTheGrid, IsAnError) {
  TempDir dir;
  dump_test::writeRecording(dir, "rec");
  for (const std::vector<std::string>& mode :
       std::vector<std::vector<std::string>>{{"--csv"}, {"--stats"}, {"--plot", "p.svg"}}) {
    auto result = vqrdump(dir, joined({"rec"}, mode, GetParam().options));
    EXPECT_EQ(result.exitCode, 1) << mode[0];
    EXPECT_EQ(result.out, "") << mode[0];
    EXPECT_EQ(result.err,
              "vqrdump: Instant outside the grid (2000-01-01T00:00:00 .. 2000-01-01T00:00:20) : " +
                  GetParam().shown + "\n")
        << mode[0];
  }
  EXPECT_FALSE(testing_support::fileExists(dir / "p.svg"));
}

INSTANTIATE_TEST_SUITE_P(
    Instants, OutsideTheGrid,
    ::testing::Values(
        OutsideCase{{"--from", "2000-01-01T00:00:20.000001"}, "2000-01-01T00:00:20.000001"},
        OutsideCase{{"--to", "31.12.1999 23:59:59.999999"}, "31.12.1999 23:59:59.999999"},
        OutsideCase{{"--from", "@0"}, "@0"}, OutsideCase{{"--to", "@-1.5"}, "@-1.5"},
        OutsideCase{{"--from", "0", "--to", "2000-01-02T00:00:00"}, "2000-01-02T00:00:00"},
        // A bare date is its midnight; an offset moves the instant out of the grid.
        OutsideCase{{"--to", "1999-12-31"}, "1999-12-31"},
        OutsideCase{{"--from", "2000-01-01T00:00:10+00:01"}, "2000-01-01T00:00:10+00:01"}));

// The grid's range is shown in the form that --time chooses.
TEST(Rows, OutsideTheGridInTheChosenForm) {
  TempDir dir;
  dump_test::writeRecording(dir, "rec");
  auto result = vqrdump(dir, {"rec", "--csv", "--time", "epoch", "--to", "@1"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err,
            "vqrdump: Instant outside the grid (946684800.000000 .. 946684820.000000) : @1\n");
}

TEST(Rows, InstantsInAnEmptyGridAreOutside) {
  TempDir dir;
  testing_support::writeFile(dir / "e.vqr",
                             dump_test::header("e", "01.01.2000 00:00:00", "1s", {}));
  auto result = vqrdump(dir, {"e", "--csv", "--from", "@946684800"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "vqrdump: Instant outside the grid (no grid points) : @946684800\n");
  auto indices = vqrdump(dir, {"e", "--csv", "--from", "0", "--to", "5"});
  EXPECT_EQ(indices.exitCode, 0) << indices.err;
  EXPECT_EQ(indices.out, "time\n");
}

}  // namespace
