// vqrcp --move ended, as a SIGKILL would end it, just before each of the system calls of
// its staged write, with unnamed temporary files and with named ones: the new recording
// is whole once its header is there; before that the old one is exactly as it was, and
// the next move takes what the killed one left (the input's files linked under the new
// names or as temporaries) and completes, leaving only the new names. The random kills
// of move_kill_test.cpp find such states only now and then; here every one is reached.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/failing_calls.h"
#include "support/kill_trials.h"
#include "support/recordings.h"
#include "support/test_support.h"
#include "vqrcp/copy.h"
#include "vqrcp/options.h"

namespace {

class MoveKilledBeforeEachCall : public testing::TestWithParam<bool> {};

TEST_P(MoveKilledBeforeEachCall, LeavesTheOldRecordingOrTheNewOneAndTheNextMoveCompletes) {
  const bool named = GetParam();
  recordings::Recording input;
  input.channels = {recordings::channel(1, vqr_code::f4, 0, {1, 2, 3}, "A"),
                    recordings::channel(2, vqr_code::u2, 10, {4, 5}, "B")};
  int kills = 0, headerless = 0;
  for (int k = 1;; ++k) {
    SCOPED_TRACE("killed before call " + std::to_string(k));
    testing_support::TempDir dir;
    ASSERT_TRUE(recordings::write(dir / "in", input));
    const auto inFiles = kill_trials::filesOf(dir, "in");
    const auto values = recordings::values(dir / "in");
    vqrcp::Options options;
    options.input = dir / "in";
    options.output = dir / "out";
    options.move = true;
    const int status = failing_calls::exitOfRunKilledBefore(k, named, [&] {
      std::ostringstream err;
      return vqrcp::copyRecording(options, err);
    });
    if (status == 0) break;  // k is past the last call
    ASSERT_EQ(status, failing_calls::killedStatus);
    ++kills;
    SCOPED_TRACE("left: " + testing::PrintToString(testing_support::namesIn(dir.path())));
    if (testing_support::fileExists(dir / "out.vqr")) {
      EXPECT_TRUE(recordings::values(dir / "out") == values);
      continue;
    }
    ++headerless;
    EXPECT_EQ(kill_trials::filesOf(dir, "in"), inFiles);
    std::ostringstream err;
    ASSERT_EQ(vqrcp::copyRecording(options, err), 0) << err.str();
    EXPECT_EQ(testing_support::namesIn(dir.path()),
              (std::vector<std::string>{"out.1", "out.2", "out.vqr"}));
    EXPECT_TRUE(recordings::values(dir / "out") == values);
  }
  EXPECT_GT(kills, 20);
  EXPECT_GT(headerless, kills / 2);  // the killed run never got to the header's rename
}

INSTANTIATE_TEST_SUITE_P(Temporaries, MoveKilledBeforeEachCall, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Named" : "Unnamed");
                         });

}  // namespace
