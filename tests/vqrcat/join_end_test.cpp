// Where a join ends: where its last input ends, whichever channel gives that end. A
// channel that stores nothing ends at its offset, so the last input's end may come from
// such a channel alone; the output's [info] length, its channels' ends and what a reader
// sees are then that end, and every index beyond the stored samples reads as undefined.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/recordings.h"
#include "support/test_support.h"

namespace {

using testing_support::case_printing::operator<<;

using testing_support::infoLength;
using testing_support::TempDir;

struct Input {
  int start;  // in seconds, on a 1 s grid
  std::vector<recordings::Channel> channels;
};

struct EndCase {
  const char* label;
  std::vector<Input> inputs;  // in the order given
  int length;                 // the output's
  std::vector<std::vector<double>> values;
};

constexpr double u = UNDEF::Undef;

recordings::Channel stores(int number, int code, int offset, std::vector<double> values) {
  return recordings::channel(number, code, offset, std::move(values), "c" + std::to_string(number));
}

class Ends : public ::testing::TestWithParam<EndCase> {};

TEST_P(Ends, WhereTheLastInputEnds) {
  TempDir dir;
  std::vector<std::string> args;
  for (std::size_t i = 0; i < GetParam().inputs.size(); ++i) {
    recordings::Recording recording;
    recording.start = "1 jan 2000 0:0:" + std::to_string(GetParam().inputs[i].start);
    recording.channels = GetParam().inputs[i].channels;
    const std::string name = "in" + std::to_string(i);
    ASSERT_TRUE(recordings::write(dir / name, recording));
    args.push_back(name);
  }
  args.push_back("out");
  const auto result = testing_support::run(VQRCAT_PATH, args, dir.path());
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(infoLength(dir / "out"), GetParam().length);
  EXPECT_EQ(ivqr(dir / "out").Length(), GetParam().length);
  EXPECT_EQ(recordings::values(dir / "out"), GetParam().values);
}

INSTANTIATE_TEST_SUITE_P(
    Joins, Ends,
    ::testing::Values(
        // The model's case: the later input ends at its grid index 2 through a channel
        // that stores nothing, after everything the inputs store.
        EndCase{"the last end from a channel storing nothing",
                {{0, {stores(1, vqr_code::u2, 0, {1, 2}), stores(2, vqr_code::f4, 0, {})}},
                 {3, {stores(1, vqr_code::u2, 0, {}), stores(2, vqr_code::f4, 2, {})}}},
                5,
                {{1, 2, u, u, u}, {u, u, u, u, u}}},
        EndCase{"the end of the other channel, which stores samples",
                {{0, {stores(1, vqr_code::u2, 0, {1}), stores(2, vqr_code::f4, 0, {4})}},
                 {2, {stores(1, vqr_code::u2, 3, {}), stores(2, vqr_code::f4, 0, {5})}}},
                5,
                {{1, u, u, u, u}, {4, u, 5, u, u}}},
        EndCase{"an input that stores nothing, given first",
                {{4, {stores(1, vqr_code::f4, 0, {})}}, {0, {stores(1, vqr_code::f4, 0, {7, 8})}}},
                4,
                {{7, 8, u, u}}},
        EndCase{"inputs that store nothing at all",
                {{0, {stores(1, vqr_code::u4, 1, {})}}, {2, {stores(1, vqr_code::u4, 1, {})}}},
                3,
                {{u, u, u}}},
        EndCase{"a txt channel that stores nothing",
                {{0, {stores(1, vqr_code::u3, 0, {3}), stores(2, vqr_code::txt, 0, {})}},
                 {1, {stores(1, vqr_code::u3, 0, {4}), stores(2, vqr_code::txt, 4, {})}}},
                5,
                {{3, 4, u, u, u}, {u, u, u, u, u}}}));

}  // namespace
