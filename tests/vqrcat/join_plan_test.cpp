// The join plan: the inputs' order in time and, per channel, which input's stored
// samples fill each stretch of the output's grid.
#include "vqrcat/join_plan.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/recordings.h"
#include "support/test_support.h"

namespace {

using testing_support::case_printing::operator<<;

using testing_support::TempDir;

// One input: its start (a grid index of the joined grid) and its one channel's stretch.
struct Part {
  // offset counts from start, not from the joined grid: {10, 1, 1} stores its one sample at joined
  // index 10 + 1 = 11, and {0, 2, 3} stores indices 2 to 4.
  int start, offset, samples;
};

struct PlanCase {
  const char* label;
  std::vector<Part> parts;  // in the order given
  bool overlapLater;
  // Positions in parts, sorted by start: parts starting at 5 and 0 give {1, 0}.
  std::vector<int> order;
  int length;
  // input is a position in parts too, not a rank in time. at is an index of the output's grid,
  // while first counts the input's stored samples, so it is 0 at the first one whatever the
  // offset.
  std::vector<vqrcat::Piece> pieces;  // input, at, first, count
};

class Plans : public ::testing::TestWithParam<PlanCase> {};

TEST_P(Plans, TakeEachIndexFromTheInputThatOwnsIt) {
  TempDir dir;
  // files owns the readers and inputs only borrows them. The unique_ptr keeps each reader at a
  // fixed address while the vector grows, so the pointers taken in the loop stay valid.
  std::vector<std::unique_ptr<ivqr>> files;
  std::vector<const ivqr*> inputs;
  for (std::size_t i = 0; i < GetParam().parts.size(); ++i) {
    const Part& part = GetParam().parts[i];
    recordings::Recording recording;
    // start is written as the seconds of one fixed minute, so it must stay below 60; at the
    // default sampling of 1 s it is also the index on the joined grid.
    recording.start = "1 jan 2000 0:0:" + std::to_string(part.start);
    // The values are all alike because the checks below look only at where pieces lie, not at what
    // they hold.
    recording.channels = {
        recordings::channel(1, vqr_code::f4, part.offset,
                            std::vector<double>(static_cast<std::size_t>(part.samples), 1.0), "X")};
    const std::string base = dir / ("in" + std::to_string(i));
    ASSERT_TRUE(recordings::write(base, recording));
    files.push_back(std::make_unique<ivqr>(base));
    inputs.push_back(files.back().get());
  }
  vqrcat::JoinPlan plan;
  std::string problem;
  ASSERT_TRUE(vqrcat::planJoin(inputs, {GetParam().overlapLater, false}, plan, problem)) << problem;
  EXPECT_EQ(plan.order, GetParam().order);
  EXPECT_EQ(plan.length, GetParam().length);
  ASSERT_EQ(plan.channels.size(), 1u);
  const auto& got = plan.channels[0].pieces;
  // The loop indexes the expected pieces by the positions of the found ones, so the counts must
  // agree before it runs.
  ASSERT_EQ(got.size(), GetParam().pieces.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    const auto& want = GetParam().pieces[i];
    EXPECT_EQ(got[i].input, want.input) << "piece " << i;
    EXPECT_EQ(got[i].at, want.at) << "piece " << i;
    EXPECT_EQ(got[i].first, want.first) << "piece " << i;
    EXPECT_EQ(got[i].count, want.count) << "piece " << i;
  }
}

// In the case where the later wins, input 1 starts at 4 with offset 1 and stores 5 and 6. Input 0
// therefore gives 0 to 4 and resumes at 7 with its own sample 7, for 3 samples. A gap has no piece
// at all: between ends 3 and 6 the plan just leaves out indices 3 to 5. In the last case the later
// input ends at 4, but the length stays 8, the end of the earlier one.
INSTANTIATE_TEST_SUITE_P(Joins, Plans,
                         ::testing::Values(PlanCase{"consecutive, given out of order",
                                                    {{5, 0, 5}, {0, 0, 5}},
                                                    false,
                                                    {1, 0},
                                                    10,
                                                    {{1, 0, 0, 5}, {0, 5, 0, 5}}},
                                           PlanCase{"a gap between them",
                                                    {{0, 0, 3}, {6, 0, 2}},
                                                    false,
                                                    {0, 1},
                                                    8,
                                                    {{0, 0, 0, 3}, {1, 6, 0, 2}}},
                                           PlanCase{"stretches that do not fill their inputs",
                                                    {{0, 2, 3}, {10, 1, 1}},
                                                    false,
                                                    {0, 1},
                                                    12,
                                                    {{0, 2, 0, 3}, {1, 11, 0, 1}}},
                                           PlanCase{"the later wins where it stores",
                                                    {{0, 0, 10}, {4, 1, 2}},
                                                    true,
                                                    {0, 1},
                                                    10,
                                                    {{0, 0, 0, 5}, {1, 5, 0, 2}, {0, 7, 7, 3}}},
                                           PlanCase{"of equal starts the later given wins",
                                                    {{0, 0, 4}, {0, 2, 4}},
                                                    true,
                                                    {0, 1},
                                                    6,
                                                    {{0, 0, 0, 2}, {1, 2, 0, 4}}},
                                           PlanCase{"an earlier one that ends last keeps its end",
                                                    {{2, 0, 2}, {0, 0, 8}},
                                                    true,
                                                    {1, 0},
                                                    8,
                                                    {{1, 0, 0, 2}, {0, 2, 0, 2}, {1, 4, 4, 4}}}));

}  // namespace
