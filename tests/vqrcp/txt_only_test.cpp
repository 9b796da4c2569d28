// Copies whose channels have no stored form (txt): they store nothing, and so no undefined
// marker either, yet the copy keeps the window's length, since a channel that stores
// nothing ends at its offset. Where the first channel is txt, the marker that keeps the
// length goes to the first channel that can hold one.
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

struct TxtCase {
  const char* label;
  std::vector<recordings::Channel> channels;
  std::vector<std::string> options;
  int length;                                  // the copy's
  std::vector<std::pair<int, int>> stretches;  // offset, stored samples of each output channel
};

recordings::Channel txt(int number, int offset) {
  return recordings::channel(number, vqr_code::txt, offset, {}, "note" + std::to_string(number));
}

class TxtCopies : public ::testing::TestWithParam<TxtCase> {};

TEST_P(TxtCopies, KeepTheLength) {
  TempDir dir;
  recordings::Recording recording;
  recording.channels = GetParam().channels;
  ASSERT_TRUE(recordings::write(dir / "rec", recording));
  std::vector<std::string> args = {"rec", "out"};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  const auto result = testing_support::run(VQRCP_PATH, args, dir.path());
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(infoLength(dir / "out"), GetParam().length);
  ivqr out(dir / "out");
  ASSERT_EQ(out.Status(), vqr_status::ok);
  EXPECT_EQ(out.Length(), GetParam().length);
  std::vector<std::pair<int, int>> stretches;
  for (int i = 0; i < out.Channels(); ++i)
    stretches.emplace_back(out.Chan(i)->Offset(), out.Chan(i)->Samples());
  EXPECT_EQ(stretches, GetParam().stretches);
  const bool moved = !GetParam().options.empty() && GetParam().options[0] == "--move";
  EXPECT_EQ(testing_support::fileExists(dir / "rec.vqr"), !moved);
}

INSTANTIATE_TEST_SUITE_P(
    Copies, TxtCopies,
    ::testing::Values(
        TxtCase{"txt channels only", {txt(1, 0), txt(2, 6)}, {}, 6, {{6, 0}, {0, 0}}},
        TxtCase{
            "txt channels only, moved", {txt(1, 0), txt(2, 6)}, {"--move"}, 6, {{6, 0}, {0, 0}}},
        TxtCase{"a window of txt channels", {txt(1, 9)}, {"--from", "2", "--to", "4"}, 3, {{3, 0}}},
        TxtCase{"a txt channel chosen alone",
                {recordings::channel(1, vqr_code::u2, 0, {1, 2}), txt(2, 4)},
                {"--channels", "2"},
                4,
                {{4, 0}}},
        // The marker that keeps the length goes to the first channel that can hold one.
        TxtCase{"a txt channel first",
                {txt(1, 5), recordings::channel(2, vqr_code::u2, 0, {1, 2})},
                {},
                5,
                {{0, 0}, {0, 5}}}));

}  // namespace
