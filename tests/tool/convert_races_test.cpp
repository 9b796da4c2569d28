// What a conversion tells its caller once the output is committed: the committed
// output's length, never what a name holds after another process swapped the output's
// directory (vqr.to_one_second returns it). The swap is made at one system call
// (support/system_call_hooks.h); the result is checked, never the timing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <sstream>
#include <string>
#include <vector>

#include "support/recordings.h"
#include "support/system_call_hooks.h"
#include "support/test_support.h"
#include "tool/convert.h"

namespace {

using testing_support::TempDir;

// Input at 0.5 s: 6 samples, 3 seconds. other/out is a recording of 9 seconds.
TEST(CommittedLength, IsTheOutputsWhateverItsDirectoryBecomes) {
  TempDir dir;
  recordings::Recording input;
  input.samplingUs = 500000;
  input.channels = {recordings::channel(1, vqr_code::f4, 0, {1, 2, 3, 4, 5, 6}, "X")};
  ASSERT_TRUE(recordings::write(dir / "in", input));
  ASSERT_EQ(::mkdir((dir / "out").c_str(), 0777), 0);
  ASSERT_EQ(::mkdir((dir / "other").c_str(), 0700), 0);
  recordings::Recording other;
  other.channels = {recordings::channel(1, vqr_code::f4, 0, std::vector<double>(9, 1.0), "X")};
  ASSERT_TRUE(recordings::write(dir / "other/rec", other));

  system_call_hooks::Hooks hooks;
  hooks.pauseBefore("renameAt", "rec.vqr", [&](const system_call_hooks::Call&) {
    ASSERT_EQ(::rename((dir / "out").c_str(), (dir / "moved").c_str()), 0);
    ASSERT_EQ(::symlink("other", (dir / "out").c_str()), 0);
  });
  std::ostringstream out, err;
  const std::atomic<int> stop{0};
  int length = -1;
  const ExitStatus result =
      convert(dir / "in", dir / "out/rec", out, err, stop, nullptr, 1, &length);
  ASSERT_EQ(hooks.paused(), std::vector<bool>{true});
  EXPECT_EQ(result, exitDone) << err.str();
  EXPECT_EQ(length, 3);
  EXPECT_EQ(recordings::fields(dir / "moved/rec")[3], "length=3");
  EXPECT_EQ(recordings::fields(dir / "other/rec")[3], "length=9");
}

}  // namespace
