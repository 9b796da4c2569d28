// vqrcp killed (SIGKILL) at random moments of a copy over an existing output: the old
// output as it was, the new one whole, or no header (see support/kill_trials.h).
#include <gtest/gtest.h>

#include <vector>

#include "support/kill_trials.h"
#include "support/recordings.h"
#include "support/test_support.h"

namespace {

constexpr int samples = 2000000;  // per channel: 8 MB of f4, 4 MB of u2

TEST(KillCopy, LeavesTheOldOutputTheNewOneOrNoHeader) {
  testing_support::TempDir dir;
  recordings::Recording input;
  std::vector<double> ramp(samples);
  for (int i = 0; i < samples; ++i) ramp[static_cast<std::size_t>(i)] = i % 1000;
  input.channels = {recordings::channel(1, vqr_code::f4, 0, ramp, "A"),
                    recordings::channel(2, vqr_code::u2, 10, ramp, "B")};
  ASSERT_TRUE(recordings::write(dir / "in", input));
  kill_trials::run(VQRCP_PATH, dir, {"in"}, 2, 8);
}

}  // namespace
