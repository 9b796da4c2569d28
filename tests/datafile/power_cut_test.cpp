// The staged write that vqr.write makes, over an older output of more channels, on a
// loop-mounted ext4 (support/power_cut.h), the image copied as a power cut would leave
// it: before the first sample file's sync, before the header is written, before its
// rename and before the directory's sync (the writer paused by the system-call hooks
// there), and after the write. Each copy, its journal replayed and checked clean, holds
// the old output whole, the new one whole or no header; the one after the write the new
// output.
#include "support/power_cut.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "staged_writes.h"
#include "support/crash_states.h"

namespace {

TEST(StagedPowerCut, LeavesTheOldOutputTheNewOneOrNoHeader) {
  power_cut::LoopFileSystem disk;
  if (!disk.usable()) VQR_NO_LOOP_FILE_SYSTEM(disk);
  ASSERT_TRUE(staged_writes::write(disk / "out", 3, 1000, 1000, 0));
  disk.sync();
  const crash_states::Recording old = crash_states::recordingAt(disk / "out");

  std::vector<std::pair<std::string, std::string>> copies;  // where, the image
  const int status = power_cut::runPausedBefore(
      {{"fdatasync", ""}, {"write", ""}, {"renameAt", "out.vqr"}, {"syncDirectoryAt", ""}},
      [&] { return staged_writes::write(disk / "out", 2, 300000, 65536, 0.5) ? 0 : 1; },
      [&](const std::string& at) { copies.emplace_back(at, disk.copyImage()); });
  ASSERT_EQ(status, 0);
  ASSERT_GE(copies.size(), 4u);  // a writer that syncs no sample file has no first pause
  const crash_states::Recording fresh = crash_states::recordingAt(disk / "out");
  ASSERT_EQ(fresh.values.size(), 2u);

  power_cut::expectOldThenNew(copies, "out", old, fresh);
}

}  // namespace
