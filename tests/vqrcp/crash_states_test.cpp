// vqrcp after a crash of the machine: the copy's calls recorded on its threads, every disk
// that a crash before one of its syncs or renames (or after its end) could leave is built
// (support/crash_states.h) and read with the library. A copy leaves the old output whole,
// the new one whole, or no header; a move leaves the new recording whole or its input
// whole (the input's names go only once the new recording is durable), never neither; and
// never a header over samples missing, short or zero-filled. A move within one directory
// links the sample files; one to another file system copies them.
#include "support/crash_states.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/other_file_system.h"
#include "support/recordings.h"
#include "support/system_call_hooks.h"
#include "support/test_support.h"
#include "vqrcp/copy.h"
#include "vqrcp/options.h"

namespace {

using testing_support::case_printing::operator<<;

using crash_states::Found;
using testing_support::TempDir;

void writeRecording(const std::string& base, int channels, double first) {
  recordings::Recording recording;
  for (int number = 1; number <= channels; ++number)
    recording.channels.push_back(recordings::channel(
        number, number == 2 ? vqr_code::u2 : vqr_code::f4, 0,
        {first + number, first + 2 * number, first + 3 * number, first + 4}, "c"));
  ASSERT_TRUE(recordings::write(base, recording));
}

struct CrashCase {
  const char* label;
  std::vector<std::string> options;
  bool move;
  bool acrossFileSystems;  // the input on another file system than the output
};

class CopyCrashStates : public testing::TestWithParam<CrashCase> {};

TEST_P(CopyCrashStates, LeaveAWholeRecording) {
  const CrashCase& c = GetParam();
  TempDir dir;
  testing_support::OtherFileSystem other(dir.path());
  if (c.acrossFileSystems && !other.usable()) VQR_NO_OTHER_FILE_SYSTEM(other);
  const std::string inDir = c.acrossFileSystems ? other.path() : dir.path();
  const std::string in = inDir + "/in", out = dir / "out";
  writeRecording(in, 3, 0.5);
  if (!c.move) writeRecording(out, 4, 100);  // an older output, of more channels
  std::vector<std::string> args = {"vqrcp", in, out};
  args.insert(args.end(), c.options.begin(), c.options.end());
  if (c.move) args.push_back("--move");
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  vqrcp::Options options;
  std::string problem;
  ASSERT_EQ(vqrcp::parse(static_cast<int>(argv.size()), argv.data(), options, problem),
            cli::Parsed::run)
      << problem;

  const crash_states::Recording input = crash_states::recordingAt(in);
  const crash_states::Recording old = crash_states::recordingAt(out);
  std::vector<std::string> dirs = {dir.path()};
  if (c.acrossFileSystems) dirs.push_back(inDir);
  const crash_states::Disk before(dirs);
  std::vector<system_call_hooks::Call> calls;
  {
    system_call_hooks::Hooks hooks;
    hooks.keepWrittenBytes();
    std::ostringstream err;
    ASSERT_EQ(vqrcp::copyRecording(options, err), 0) << err.str();
    calls = hooks.calls();
  }
  const crash_states::Recording fresh = crash_states::recordingAt(out);
  ASSERT_FALSE(fresh.values.empty());

  crash_states::Tally tally;
  int unknown = 0, inputsLost = 0;
  for (const crash_states::Image& image : crash_states::imagesOf(before, calls, &unknown)) {
    image.putInPlace();
    const Found made = crash_states::found(out, old, fresh);
    tally.add(made, image);
    if (!c.move) continue;
    // The input as it was (found as the one recording it is compared with), or gone.
    const Found kept = crash_states::found(in, input, input);
    EXPECT_NE(kept, Found::broken) << image.crash << ": " << image.choices;
    if (made != Found::newWhole && kept != Found::newWhole) ++inputsLost;
  }
  EXPECT_EQ(unknown, 0);
  EXPECT_EQ(tally.broken, 0) << "first: " << tally.firstBroken;
  EXPECT_EQ(inputsLost, 0);
  EXPECT_GT(tally.newWhole, 0);
  EXPECT_GT(c.move ? tally.noHeader : tally.oldWhole, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Copies, CopyCrashStates,
    testing::Values(CrashCase{"plain", {}, false, false},
                    CrashCase{
                        "channels_and_count", {"--channels", "3,1", "--count", "3"}, false, false},
                    CrashCase{"move_linking", {}, true, false},
                    CrashCase{"move_copying", {}, true, true}),
    testing_support::namedBy(&CrashCase::label));

}  // namespace
