// vqrcat over an older output on a loop-mounted ext4 (support/power_cut.h), the image
// copied as a power cut would leave it: before the first sample file's sync, before the
// header is written, before its rename and before the directory's sync (the join paused
// by the system-call hooks there), and after the join. Each copy, its journal replayed and
// checked clean, holds the old output whole, the new one whole or no header; the one
// after the join the new output.
#include "support/power_cut.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/crash_states.h"
#include "support/recordings.h"
#include "vqrcat/join.h"
#include "vqrcat/options.h"

namespace {

void writePart(const std::string& base, const std::string& start, int n, double first) {
  recordings::Recording part;
  part.start = start;
  std::vector<double> t(static_cast<std::size_t>(n)), p(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    t[static_cast<std::size_t>(i)] = first + i;
    p[static_cast<std::size_t>(i)] = (i + static_cast<int>(first)) % 60000;
  }
  part.channels = {recordings::channel(1, vqr_code::f4, 0, t, "T"),
                   recordings::channel(2, vqr_code::u2, 0, p, "p")};
  ASSERT_TRUE(recordings::write(base, part));
}

TEST(JoinPowerCut, LeavesTheOldOutputTheNewOneOrNoHeader) {
  power_cut::LoopFileSystem disk;
  if (!disk.usable()) VQR_NO_LOOP_FILE_SYSTEM(disk);
  writePart(disk / "a", "1 jan 2000 0:0:0", 100000, 1);
  writePart(disk / "b", "2 jan 2000 3:46:40", 100000, 7);  // right after a
  vqrcat::Options options;
  options.inputs = {disk / "a"};
  options.output = disk / "out";
  std::ostringstream err;
  ASSERT_EQ(vqrcat::joinRecordings(options, err), 0) << err.str();
  disk.sync();
  const crash_states::Recording old = crash_states::recordingAt(disk / "out");

  options.inputs = {disk / "a", disk / "b"};
  std::vector<std::pair<std::string, std::string>> copies;  // where, the image
  const int status = power_cut::runPausedBefore(
      {{"fdatasync", ""}, {"write", ""}, {"renameAt", "out.vqr"}, {"syncDirectoryAt", ""}},
      [&] {
        std::ostringstream ignored;
        return vqrcat::joinRecordings(options, ignored);
      },
      [&](const std::string& at) { copies.emplace_back(at, disk.copyImage()); });
  ASSERT_EQ(status, 0);
  ASSERT_GE(copies.size(), 4u);  // a writer that syncs no sample file has no first pause
  const crash_states::Recording fresh = crash_states::recordingAt(disk / "out");
  ASSERT_EQ(fresh.values.size(), 2u);

  power_cut::expectOldThenNew(copies, "out", old, fresh);
}

}  // namespace
