// An input's sample file swapped after the check that refuses bad inputs up front, before
// its samples are copied or joined: the copy reads the file it checked or nothing, never
// what another process put under the name (here a file standing for one that only the
// user running the copy may read). The swap is made at one system call
// (support/system_call_hooks.h); what the copy wrote is checked, never its timing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/recordings.h"
#include "support/system_call_hooks.h"
#include "support/test_support.h"
#include "vqrcat/join.h"
#include "vqrcp/copy.h"

namespace {

using system_call_hooks::Call;
using system_call_hooks::Hooks;
using testing_support::TempDir;

struct Swapped {
  int exit = -1;
  std::string err;
  bool paused = false;
};

class SwappedInput : public ::testing::Test {
 protected:
  void SetUp() override {
    recordings::Recording recording;
    recording.channels = {recordings::channel(1, vqr_code::f4, 0, {1.5, 2.5}, "X")};
    ASSERT_TRUE(recordings::write(dir / "in", recording));
    recording.channels = {recordings::channel(1, vqr_code::f4, 0, {7, 8}, "X")};
    ASSERT_TRUE(recordings::write(dir / "secret", recording));
  }

  // Runs copy with in.1 replaced by a symlink to secret.1 (as long, another file) once
  // the output's lock is being taken: after every input was checked.
  template <typename Copy>
  Swapped run(const Copy& copy) {
    Hooks hooks;
    hooks.pauseBefore("openLock", "out.vqr.lock", [&](const Call&) {
      // Renamed away rather than removed: a removed file's inode could come back as the
      // output's lock file, which the copy then refuses as a file of its input.
      ASSERT_EQ(::rename((dir / "in.1").c_str(), (dir / "in.1.away").c_str()), 0);
      ASSERT_EQ(::symlink("secret.1", (dir / "in.1").c_str()), 0);
    });
    std::ostringstream err;
    Swapped result;
    result.exit = copy(err);
    result.err = err.str();
    result.paused = hooks.paused() == std::vector<bool>{true};
    return result;
  }

  TempDir dir;
};

TEST_F(SwappedInput, IsNotWhatVqrcpCopies) {
  vqrcp::Options options;
  options.input = dir / "in";
  options.output = dir / "out";
  const Swapped result = run([&](std::ostream& err) { return vqrcp::copyRecording(options, err); });
  ASSERT_TRUE(result.paused);
  EXPECT_EQ(result.exit, 1);
  EXPECT_EQ(result.err, "vqrcp: " + dir / "in" + ": channel 1: cannot be read\n");
  EXPECT_FALSE(testing_support::fileExists(dir / "out.vqr"));
  EXPECT_FALSE(testing_support::fileExists(dir / "out.1"));
  EXPECT_EQ(testing_support::temporariesIn(dir.path()), std::vector<std::string>{});
}

// A move links each sample file under its new name: never the file swapped in.
TEST_F(SwappedInput, IsNotWhatAMoveLinks) {
  vqrcp::Options options;
  options.input = dir / "in";
  options.output = dir / "out";
  options.move = true;
  const Swapped result = run([&](std::ostream& err) { return vqrcp::copyRecording(options, err); });
  ASSERT_TRUE(result.paused);
  EXPECT_EQ(result.exit, 1);
  EXPECT_EQ(result.err, "vqrcp: Can't write file : " + dir / "out.1\n");
  EXPECT_FALSE(testing_support::fileExists(dir / "out.vqr"));
  EXPECT_FALSE(testing_support::fileExists(dir / "out.1"));
  struct stat st;
  ASSERT_EQ(::stat((dir / "secret.1").c_str(), &st), 0);
  EXPECT_EQ(st.st_nlink, 1u);
  EXPECT_TRUE(testing_support::fileExists(dir / "in.vqr"));
  EXPECT_EQ(testing_support::temporariesIn(dir.path()), std::vector<std::string>{});
}

TEST_F(SwappedInput, IsNotWhatVqrcatJoins) {
  recordings::Recording later;
  later.start = "1 jan 2000 0:0:2";
  later.channels = {recordings::channel(1, vqr_code::f4, 0, {3.5}, "X")};
  ASSERT_TRUE(recordings::write(dir / "later", later));
  vqrcat::Options options;
  options.inputs = {dir / "in", dir / "later"};
  options.output = dir / "out";
  const Swapped result =
      run([&](std::ostream& err) { return vqrcat::joinRecordings(options, err); });
  ASSERT_TRUE(result.paused);
  EXPECT_EQ(result.exit, 1);
  EXPECT_EQ(result.err, "vqrcat: " + dir / "in" + ": channel 1: cannot be read\n");
  EXPECT_FALSE(testing_support::fileExists(dir / "out.vqr"));
  EXPECT_FALSE(testing_support::fileExists(dir / "out.1"));
  EXPECT_EQ(testing_support::temporariesIn(dir.path()), std::vector<std::string>{});
}

}  // namespace
