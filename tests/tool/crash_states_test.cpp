// vqr2sec (and so vqr.to_one_second, which runs the same conversion) after a crash of the
// machine: the conversion's calls recorded on its threads, every disk that a crash before
// one of its syncs or renames (or after its end) could leave is built
// (support/crash_states.h) and read with the library. Each holds the old output whole, the
// new one whole, or no header; never a header over samples missing, short or zero-filled.
#include "support/crash_states.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "conversion_runs.h"
#include "support/recordings.h"
#include "support/system_call_hooks.h"
#include "support/test_support.h"

namespace {

using testing_support::TempDir;

TEST(ConversionCrashStates, LeaveTheOldOutputTheNewOneOrNoHeader) {
  TempDir dir;
  ASSERT_TRUE(conversion_runs::writeInput(dir / "old", 3, 2));
  ASSERT_EQ(conversion_runs::convertQuietly(dir / "old", dir / "out"), exitDone);
  ASSERT_TRUE(conversion_runs::writeInput(dir / "in", 2, 3));
  const crash_states::Recording old = crash_states::recordingAt(dir / "out");
  const crash_states::Disk before({dir.path()});
  std::vector<system_call_hooks::Call> calls;
  {
    system_call_hooks::Hooks hooks;
    hooks.keepWrittenBytes();
    ASSERT_EQ(conversion_runs::convertQuietly(dir / "in", dir / "out"), exitDone);
    calls = hooks.calls();
  }
  const crash_states::Recording fresh = crash_states::recordingAt(dir / "out");
  ASSERT_EQ(fresh.values.size(), 2u);

  crash_states::expectOldNewOrNoHeader(before, calls, dir / "out", old, fresh);
}

// The order of the syncs, on a conversion of two channels large enough that write-back
// is started while they are written: each sample file is synced (fdatasync) on the thread
// that wrote it, after its last write; the header is written after every sample file's
// sync, synced before its rename, and the directory synced after that.
TEST(ConversionSyncOrder, SamplesOnTheirThreadsThenTheHeaderThenTheDirectory) {
  TempDir dir;
  ASSERT_TRUE(conversion_runs::writeInput(dir / "in", 2, 220000));  // 8.8 MB of output per channel
  std::vector<system_call_hooks::Call> calls;
  {
    system_call_hooks::Hooks hooks;
    ASSERT_EQ(conversion_runs::convertQuietly(dir / "in", dir / "out"), exitDone);
    calls = hooks.calls();
  }
  struct SampleFile {
    std::size_t lastWrite = 0, sync = 0, writeBacks = 0;
    std::thread::id thread;
    bool oneThread = true;
  };
  std::map<system_call_hooks::FileId, SampleFile> samples;
  std::size_t headerWrite = 0, headerSync = 0, headerRename = 0, directorySync = 0;
  system_call_hooks::FileId header{};
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const system_call_hooks::Call& call = calls[i];
    if (call.kind == "pwrite") {
      SampleFile& file = samples[call.file];
      if (file.lastWrite == 0) file.thread = call.thread;
      file.oneThread = file.oneThread && file.thread == call.thread;
      file.lastWrite = i;
    } else if (call.kind == "syncFileRange") {
      ++samples[call.file].writeBacks;
    } else if (call.kind == "fdatasync") {
      SampleFile& file = samples[call.file];
      file.sync = i;
      file.oneThread = file.oneThread && file.thread == call.thread;
    } else if (call.kind == "write" && headerWrite == 0) {
      headerWrite = i;
      header = call.file;
    } else if (call.kind == "fsync" && call.file == header) {
      headerSync = i;
    } else if (call.kind == "renameAt" && call.to == "out.vqr") {
      headerRename = i;
    } else if (call.kind == "syncDirectoryAt") {
      directorySync = i;
    }
  }
  ASSERT_EQ(samples.size(), 2u);
  for (const auto& sample : samples) {
    const SampleFile& file = sample.second;
    EXPECT_TRUE(file.oneThread);
    EXPECT_GT(file.sync, file.lastWrite);
    EXPECT_LT(file.sync, headerWrite);
    EXPECT_GE(file.writeBacks, 1u);
  }
  EXPECT_NE(samples.begin()->second.thread, std::next(samples.begin())->second.thread);
  EXPECT_GT(headerSync, headerWrite);
  EXPECT_GT(headerRename, headerSync);
  EXPECT_GT(directorySync, headerRename);
}

}  // namespace
