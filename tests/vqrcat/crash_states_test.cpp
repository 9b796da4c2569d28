// vqrcat after a crash of the machine: the join's calls recorded, every disk that a crash
// before one of its syncs or renames (or after its end) could leave is built
// (support/crash_states.h) and read with the library. Each holds the old output whole, the
// new one whole, or no header; never a header over samples missing, short or zero-filled.
#include "support/crash_states.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/recordings.h"
#include "support/system_call_hooks.h"
#include "support/test_support.h"
#include "vqrcat/join.h"
#include "vqrcat/options.h"

namespace {

using testing_support::TempDir;

void writePart(const std::string& base, const std::string& start, double first) {
  recordings::Recording part;
  part.start = start;
  part.channels = {recordings::channel(1, vqr_code::f4, 0, {first, first + 1, first + 2}, "T"),
                   recordings::channel(2, vqr_code::u2, 0, {first + 3, first + 4}, "p")};
  ASSERT_TRUE(recordings::write(base, part));
}

TEST(JoinCrashStates, LeaveTheOldOutputTheNewOneOrNoHeader) {
  TempDir dir;
  writePart(dir / "a", "1 jan 2000 0:0:0", 1);
  writePart(dir / "b", "1 jan 2000 0:0:5", 10);
  vqrcat::Options options;
  options.inputs = {dir / "a", dir / "b"};
  options.output = dir / "out";
  std::ostringstream err;
  {
    vqrcat::Options older = options;
    older.inputs = {dir / "a"};
    ASSERT_EQ(vqrcat::joinRecordings(older, err), 0) << err.str();
  }
  const crash_states::Recording old = crash_states::recordingAt(dir / "out");
  const crash_states::Disk before({dir.path()});
  std::vector<system_call_hooks::Call> calls;
  {
    system_call_hooks::Hooks hooks;
    hooks.keepWrittenBytes();
    ASSERT_EQ(vqrcat::joinRecordings(options, err), 0) << err.str();
    calls = hooks.calls();
  }
  const crash_states::Recording fresh = crash_states::recordingAt(dir / "out");
  ASSERT_EQ(fresh.values.size(), 2u);

  crash_states::expectOldNewOrNoHeader(before, calls, dir / "out", old, fresh);
}

}  // namespace
