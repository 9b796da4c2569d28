// The staged writer after a crash of the machine: its calls recorded, every disk that a
// crash before one of its syncs or renames (or after its end) could leave is built
// (support/crash_states.h) and read with the library. Each holds the old output whole, the
// new one whole, or no header; never a header over samples missing, short or zero-filled.
// The write is the one vqr.write makes (prepare, each channel staged, written in blocks
// and finished, the commit), over an older output of more channels, with unnamed and
// with named temporaries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "staged_writes.h"
#include "support/crash_states.h"
#include "support/system_call_hooks.h"
#include "support/test_support.h"

namespace {

using testing_support::TempDir;

class StagedCrashStates : public testing::TestWithParam<bool> {};

TEST_P(StagedCrashStates, LeaveTheOldOutputTheNewOneOrNoHeader) {
  TempDir dir;
  const std::string base = dir / "out";
  ASSERT_TRUE(staged_writes::write(base, 3, 5, 5, 0));
  const crash_states::Recording old = crash_states::recordingAt(base);
  const crash_states::Disk before({dir.path()});
  std::vector<system_call_hooks::Call> calls;
  {
    system_call_hooks::Hooks hooks;
    hooks.keepWrittenBytes();
    if (GetParam()) hooks.withoutUnnamedFiles();
    ASSERT_TRUE(staged_writes::write(base, 2, 12, 5, 0.5));
    calls = hooks.calls();
  }
  const crash_states::Recording fresh = crash_states::recordingAt(base);
  ASSERT_EQ(fresh.values.size(), 2u);

  crash_states::expectOldNewOrNoHeader(before, calls, base, old, fresh);
}

INSTANTIATE_TEST_SUITE_P(Temporaries, StagedCrashStates, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Named" : "Unnamed");
                         });

}  // namespace
