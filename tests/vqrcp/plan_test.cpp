// The copy plan: which part of each chosen channel's stretch a window keeps, where it
// lands on the output's grid, and the undefined markers that make the output as long as
// the window.
#include "vqrcp/plan.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/recordings.h"
#include "support/test_support.h"

namespace {

using testing_support::case_printing::operator<<;

using testing_support::TempDir;

// offset, first, count, markers of one output channel.
struct Expected {
  // `offset` is a row of the output, counted from the window's start, while `first` counts stored
  // samples within the input stretch. A stretch that starts at row 3, cut by a window from row 4,
  // thus gets offset 0 and first 1.
  int offset, first, count, markers;
};

struct PlanCase {
  const char* label;
  std::vector<std::pair<int, int>> stretches;  // offset, samples of each input channel
  // The window is half open: 4, 8 keeps rows 4 to 7 and gives a plan of length 4.
  int first, end;                              // the window
  std::vector<Expected> expected;
};

class Plans : public ::testing::TestWithParam<PlanCase> {};

TEST_P(Plans, KeepThePartInsideTheWindow) {
  TempDir dir;
  recordings::Recording recording;
  int number = 1;
  // Only offsets and counts matter to these cases, so each sample is 1.0. Numbering from 1 in
  // input order lets the check below expect i + 1.
  for (const auto& stretch : GetParam().stretches)
    recording.channels.push_back(
        recordings::channel(number++, vqr_code::f4, stretch.first,
                            std::vector<double>(static_cast<std::size_t>(stretch.second), 1.0)));
  ASSERT_TRUE(recordings::write(dir / "rec", recording));
  ivqr input(dir / "rec");
  ASSERT_EQ(input.Status(), vqr_status::ok);
  std::vector<int> all;
  for (int i = 0; i < input.Channels(); ++i) all.push_back(i);

  const vqrcp::CopyPlan plan =
      vqrcp::planCopy(input, all, false, cli::Rows{GetParam().first, GetParam().end});
  EXPECT_EQ(plan.first, GetParam().first);
  EXPECT_EQ(plan.length, GetParam().end - GetParam().first);
  // The loop indexes both lists with one i, so a different size has to end the test here.
  ASSERT_EQ(plan.channels.size(), GetParam().expected.size());
  for (std::size_t i = 0; i < plan.channels.size(); ++i) {
    const auto& got = plan.channels[i];
    const auto& want = GetParam().expected[i];
    EXPECT_EQ(got.number, static_cast<int>(i) + 1);
    EXPECT_EQ(got.offset, want.offset) << "channel " << i + 1;
    EXPECT_EQ(got.first, want.first) << "channel " << i + 1;
    EXPECT_EQ(got.count, want.count) << "channel " << i + 1;
    EXPECT_EQ(got.markers, want.markers) << "channel " << i + 1;
  }
}

// In the case with three stretches, the window 1 to 10 is 9 rows long. The second stretch keeps
// its 4 samples at output row 1 and so ends at row 5; 4 markers bring it to 9. With nothing stored
// in the window 3 to 7, the first channel gets one marker at row 3, which ends the output at its
// length of 4. An empty window needs no marker, as its length is already 0.
INSTANTIATE_TEST_SUITE_P(
    Windows, Plans,
    ::testing::Values(
        PlanCase{"the whole grid", {{0, 10}, {3, 4}}, 0, 10, {{0, 0, 10, 0}, {3, 0, 4, 0}}},
        PlanCase{"a cut through both", {{0, 10}, {3, 4}}, 4, 8, {{0, 4, 4, 0}, {0, 1, 3, 0}}},
        PlanCase{"a stretch before the window stores nothing",
                 {{0, 10}, {0, 3}},
                 5,
                 10,
                 {{0, 5, 5, 0}, {0, 0, 0, 0}}},
        PlanCase{"the last index stored by none: the stretch that ends last is extended",
                 {{0, 4}, {2, 4}, {0, 1}},
                 1,
                 10,
                 {{0, 1, 3, 0}, {1, 0, 4, 4}, {0, 0, 0, 0}}},
        PlanCase{"of equal ends the first is extended",
                 {{0, 3}, {1, 2}},
                 0,
                 5,
                 {{0, 0, 3, 2}, {1, 0, 2, 0}}},
        PlanCase{"nothing stored in the window: one marker at its end",
                 {{0, 2}, {8, 2}},
                 3,
                 7,
                 {{3, 0, 0, 1}, {0, 0, 0, 0}}},
        PlanCase{"an empty window", {{0, 5}}, 2, 2, {{0, 0, 0, 0}}}));

// `source` is an index into the input's channels, not a channel number. Choosing {1, 0} puts the
// input's channel 3 first, as number 1, and its channel 7 second, as number 2.
TEST(Plan, RenumbersInTheOrderChosen) {
  TempDir dir;
  recordings::Recording recording;
  recording.channels = {recordings::channel(7, vqr_code::f4, 0, {1}),
                        recordings::channel(3, vqr_code::u2, 0, {1})};
  ASSERT_TRUE(recordings::write(dir / "rec", recording));
  ivqr input(dir / "rec");
  const auto plan = vqrcp::planCopy(input, {1, 0}, true, cli::Rows{0, 1});
  ASSERT_EQ(plan.channels.size(), 2u);
  EXPECT_EQ(plan.channels[0].source, 1);
  EXPECT_EQ(plan.channels[0].number, 1);
  EXPECT_EQ(plan.channels[1].source, 0);
  EXPECT_EQ(plan.channels[1].number, 2);
  // The numbers 7 and 3 differ, so the input has none that two channels share.
  EXPECT_FALSE(vqrcp::sharedNumbers(input));
}

}  // namespace
