// The overlap check of a join: one pass over the inputs in time order, each against the
// furthest end before it, so that an overlap with an input that is not its neighbour in
// time is found too.
#include "vqrcat/overlap.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/case_names.h"

namespace {

using testing_support::case_printing::operator<<;

struct OverlapCase {
  const char* label;
  std::vector<vqrcat::Span> spans;  // in time order
  int earlier, later;               // the overlap found, -1: none
};

class Overlaps : public ::testing::TestWithParam<OverlapCase> {};

TEST_P(Overlaps, FoundAgainstTheFurthestEndSoFar) {
  const vqrcat::Overlap found = vqrcat::firstOverlap(GetParam().spans);
  EXPECT_EQ(found.earlier, GetParam().earlier);
  EXPECT_EQ(found.later, GetParam().later);
}

INSTANTIATE_TEST_SUITE_P(
    Spans, Overlaps,
    ::testing::Values(
        OverlapCase{"none", {}, -1, -1}, OverlapCase{"one", {{0, 5}}, -1, -1},
        OverlapCase{"end to end", {{0, 5}, {5, 9}, {9, 10}}, -1, -1},
        OverlapCase{"with gaps", {{0, 2}, {4, 6}, {8, 9}}, -1, -1},
        OverlapCase{"neighbours", {{0, 5}, {4, 9}}, 0, 1},
        OverlapCase{"equal starts", {{0, 5}, {0, 3}}, 0, 1},
        // An empty input between them hides the overlap from a look at neighbours only.
        OverlapCase{"past an empty one", {{0, 10}, {3, 3}, {5, 7}}, 0, 2},
        OverlapCase{"past two empty ones", {{0, 10}, {2, 2}, {4, 4}, {9, 12}}, 0, 3},
        // The furthest end so far is not the first input's.
        OverlapCase{
            "the later that reaches furthest named", {{0, 4}, {4, 9}, {4, 4}, {8, 10}}, 1, 3},
        OverlapCase{"empty ones overlap nothing", {{0, 10}, {2, 2}, {10, 10}, {10, 11}}, -1, -1},
        OverlapCase{"the first overlap of several", {{0, 4}, {6, 9}, {7, 8}, {8, 12}}, 1, 2}));

}  // namespace
