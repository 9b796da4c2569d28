// vqrcp on loop-mounted ext4 file systems (support/power_cut.h), the images copied as a
// power cut would leave them, at pauses of the copy (before the first sample file's sync,
// the header's rename and the directory's sync; for a move also before the input's header
// is removed and its directory synced) and after its end; each copy's journal replayed and
// checked clean. A copy over an older output leaves the old output whole, the new one
// whole or no header. A move to another file system (two images, copied at the same
// instants) leaves the new recording whole or the input whole, never neither: the input's
// names go only after the new recording and its directory are synced.
#include "support/power_cut.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/crash_states.h"
#include "support/recordings.h"
#include "vqrcp/copy.h"
#include "vqrcp/options.h"

namespace {

using crash_states::Found;

void writeRecording(const std::string& base, int channels, int n, double first) {
  recordings::Recording recording;
  for (int number = 1; number <= channels; ++number) {
    std::vector<double> values(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) values[static_cast<std::size_t>(i)] = first + number * 7 + i;
    recording.channels.push_back(recordings::channel(number, vqr_code::f4, 0, values, "c"));
  }
  ASSERT_TRUE(recordings::write(base, recording));
}

int copyQuietly(const std::string& in, const std::string& out, bool move) {
  vqrcp::Options options;
  options.input = in;
  options.output = out;
  options.move = move;
  std::ostringstream ignored;
  return vqrcp::copyRecording(options, ignored);
}

TEST(CopyPowerCut, LeavesTheOldOutputTheNewOneOrNoHeader) {
  power_cut::LoopFileSystem disk;
  if (!disk.usable()) VQR_NO_LOOP_FILE_SYSTEM(disk);
  writeRecording(disk / "out", 3, 1000, 100);
  writeRecording(disk / "in", 2, 300000, 0.5);
  disk.sync();
  const crash_states::Recording old = crash_states::recordingAt(disk / "out");

  std::vector<std::pair<std::string, std::string>> copies;  // where, the image
  const int status = power_cut::runPausedBefore(
      {{"fdatasync", ""}, {"renameAt", "out.vqr"}, {"syncDirectoryAt", ""}},
      [&] { return copyQuietly(disk / "in", disk / "out", false); },
      [&](const std::string& at) { copies.emplace_back(at, disk.copyImage()); });
  ASSERT_EQ(status, 0);
  ASSERT_GE(copies.size(), 3u);  // a writer that syncs no sample file has no first pause
  const crash_states::Recording fresh = crash_states::recordingAt(disk / "out");
  ASSERT_EQ(fresh.values.size(), 2u);

  power_cut::expectOldThenNew(copies, "out", old, fresh);
}

TEST(MovePowerCut, ToAnotherFileSystemNeverLosesBoth) {
  power_cut::LoopFileSystem from, to;
  if (!from.usable()) VQR_NO_LOOP_FILE_SYSTEM(from);
  if (!to.usable()) VQR_NO_LOOP_FILE_SYSTEM(to);
  writeRecording(from / "in", 2, 300000, 0.5);
  from.sync();
  const crash_states::Recording input = crash_states::recordingAt(from / "in");

  struct Instant {
    std::string at, from, to;  // the images
  };
  std::vector<Instant> instants;
  const int status = power_cut::runPausedBefore(
      {{"fdatasync", ""},
       {"renameAt", "out.vqr"},
       {"syncDirectoryAt", ""},
       {"unlinkAt", "in.vqr"},
       {"syncDirectoryAt", ""}},
      [&] { return copyQuietly(from / "in", to / "out", true); },
      [&](const std::string& at) {
        instants.push_back({at, from.copyImage(), to.copyImage()});
      });
  ASSERT_EQ(status, 0);
  ASSERT_GE(instants.size(), 5u);
  const crash_states::Recording fresh = crash_states::recordingAt(to / "out");
  ASSERT_EQ(fresh.values, input.values);
  EXPECT_FALSE(testing_support::fileExists(from / "in.vqr"));

  int newWhole = 0, inputWhole = 0;
  for (const Instant& instant : instants) {
    SCOPED_TRACE("the copies " + instant.at);
    const power_cut::MountedCopy kept(instant.from), made(instant.to);
    ASSERT_TRUE(kept.usable() && made.usable());
    const Found out = crash_states::found(made / "out", fresh, fresh);
    const Found in = crash_states::found(kept / "in", input, input);
    EXPECT_NE(out, Found::broken);
    EXPECT_NE(in, Found::broken);
    EXPECT_TRUE(out == Found::newWhole || in == Found::newWhole) << "both lost";
    newWhole += out == Found::newWhole;
    inputWhole += in == Found::newWhole;
  }
  EXPECT_GT(newWhole, 0);
  EXPECT_GT(inputWhole, 0);
}

}  // namespace
