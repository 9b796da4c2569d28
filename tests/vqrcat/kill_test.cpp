// vqrcat killed (SIGKILL) at random moments of a join over an existing output: the old
// output as it was, the new one whole, or no header (see support/kill_trials.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kill_trials.h"
#include "support/recordings.h"
#include "support/test_support.h"

namespace {

constexpr int samples = 1000000;  // per input and channel

TEST(KillJoin, LeavesTheOldOutputTheNewOneOrNoHeader) {
  testing_support::TempDir dir;
  std::vector<double> ramp(samples);
  for (int i = 0; i < samples; ++i) ramp[static_cast<std::size_t>(i)] = i % 1000;
  for (int part = 0; part < 2; ++part) {
    recordings::Recording input;
    input.start = part == 0 ? "1 jan 2000 0:0:0" : "12 jan 2000 13:46:40";  // 10^6 s later
    input.channels = {recordings::channel(1, vqr_code::f4, 0, ramp, "A"),
                      recordings::channel(2, vqr_code::u2, 0, ramp, "B")};
    ASSERT_TRUE(recordings::write(dir / ("in" + std::to_string(part)), input));
  }
  kill_trials::run(VQRCAT_PATH, dir, {"in1", "in0"}, 2, 8);
}

}  // namespace
