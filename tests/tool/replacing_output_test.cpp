// vqr2sec over an output that already exists: the new output replaces the old one whole,
// the old sample files that the new output lacks go, nothing outside the output is
// written, a second writer is refused, and the leftovers of a killed run are removed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "vqr2sec_fixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::fileExists;
using testing_support::namesIn;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;
using namespace vqr2sec_test;

// dir/in: one channel sampled at 10 s with the samples 1 and 2: 11 output seconds.
void writeReplacedInput(const TempDir& dir) {
  writeFile(dir / "in.vqr", inputHeader("in", date6, "10s", {{1, "f4", 0, 2, "in.1", "a", "x"}}));
  writeFile(dir / "in.1", floatSamples({1, 2}));
}

const std::string newSamples =
    floatSamples({1, undefined, undefined, undefined, undefined, undefined, undefined, undefined,
                  undefined, undefined, 2});

// An output of four channels of 5 samples under dir/out, as an earlier run left it.
void writeOldOutput(const TempDir& dir) {
  writeFile(dir / "out.vqr",
            outputHeader("out", date6, 5, {{"p", "u"}, {"q", "u"}, {"r", "u"}, {"s", "u"}}));
  for (int n = 1; n <= 4; ++n)
    writeFile(dir / ("out." + std::to_string(n)), floatSamples({1, 2, 3, 4, 5}));
}

std::string summary(const TempDir& dir) {
  return summaryLines({dir / "in", "10s", 2, {1}, date3, "01.01.2000 00:00:10.000", ""});
}

TEST(ReplacingOutput, FewerChannelsLeaveNoOldSampleFiles) {
  TempDir dir;
  writeReplacedInput(dir);
  writeOldOutput(dir);
  writeFile(dir / "out.7", "not named by the old header");

  const auto result = runTool({dir / "in", dir / "out"});

  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(readFile(dir / "out.vqr"), outputHeader("out", date6, 11, {{"a", "x"}}));
  EXPECT_EQ(readFile(dir / "out.1"), newSamples);
  EXPECT_EQ(namesIn(dir.path()),
            (std::vector<std::string>{"in.1", "in.vqr", "out.1", "out.7", "out.vqr"}));
}

TEST(ReplacingOutput, EmptyInputLeavesNoOldSamples) {
  TempDir dir;
  writeFile(dir / "in.vqr", inputHeader("in", date6, "10s", {{1, "f4", 0, 0, "in.1", "a", "x"}}));
  writeOldOutput(dir);

  const auto result = runTool({dir / "in", dir / "out"});

  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(readFile(dir / "out.vqr"), outputHeader("out", date6, 0, {{"a", "x"}}));
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"in.vqr", "out.vqr"}));
}

// Only names of the form out.N that the old header lists are removed: a header may name
// any file.
TEST(ReplacingOutput, OtherFilesNamedByTheOldHeaderStay) {
  TempDir dir;
  writeReplacedInput(dir);
  std::string header = outputHeader("out", date6, 5, {{"p", "u"}, {"q", "u"}});
  header.replace(header.find("file{out.2}"), 11, "file{keep.2}");
  writeFile(dir / "out.vqr", header);
  writeFile(dir / "keep.2", "kept");

  ASSERT_EQ(runTool({dir / "in", dir / "out"}).exitCode, 0);
  EXPECT_EQ(readFile(dir / "keep.2"), "kept");
}

TEST(ReplacingOutput, SymlinkAtASampleFileIsReplacedAndItsTargetKept) {
  TempDir dir;
  writeReplacedInput(dir);
  writeFile(dir / "target", "outside the output");
  fs::create_symlink(dir / "target", dir / "out.1");

  const auto result = runTool({dir / "in", dir / "out"});

  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(readFile(dir / "target"), "outside the output");
  EXPECT_FALSE(fs::is_symlink(dir / "out.1"));
  EXPECT_EQ(readFile(dir / "out.1"), newSamples);
}

// A symlink is looked at itself, never followed: one that leads to a directory is no
// directory in the way, and goes as any other symlink does.
TEST(ReplacingOutput, SymlinkToADirectoryAtASampleFileIsReplacedAndTheDirectoryKept) {
  TempDir dir;
  writeReplacedInput(dir);
  writeOldOutput(dir);
  fs::remove(dir / "out.1");
  fs::create_directory(dir / "elsewhere");
  writeFile(dir / "elsewhere/kept", "inside the directory");
  fs::create_directory_symlink(dir / "elsewhere", dir / "out.1");

  const auto result = runTool({dir / "in", dir / "out"});

  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_FALSE(fs::is_symlink(dir / "out.1"));
  EXPECT_EQ(readFile(dir / "out.1"), newSamples);
  EXPECT_EQ(namesIn(dir / "elsewhere"), std::vector<std::string>{"kept"});
  EXPECT_EQ(readFile(dir / "elsewhere/kept"), "inside the directory");
}

TEST(ReplacingOutput, NewFilesTakeTheUmask) {
  TempDir dir;
  writeReplacedInput(dir);
  const mode_t saved = ::umask(027);  // inherited by the run
  const auto result = runTool({dir / "in", dir / "out"});
  ::umask(saved);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  for (const char* name : {"out.vqr", "out.1"})
    EXPECT_EQ(fs::status(dir / name).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
        << name;
}

// The temporaries that a killed run on the same output left are removed; names of that
// form that belong to another output, or are not exactly of it, stay.
TEST(ReplacingOutput, LeftoversOfAKilledRunRemoved) {
  TempDir dir;
  writeReplacedInput(dir);
  const std::vector<std::string> ours{"out.1.tmpAb3dE9", "out.12.tmpabcdef", "out.vqr.tmpZZZZZZ",
                                      "out.vqr.lock"};
  const std::vector<std::string> others{
      "out.1.tmpABCDE",      "out.1.tmpABCDE_",     "outx.1.tmpABCDEF", "other.1.tmpABCDEF",
      "out.a.tmpABCDEF",     "out.1.tmpABCDEF.bak", "out.1.bak",        "out..tmpABCDEF",
      "out.vqr.tmpABCDEF.1", "out.1tmpABCDEF"};
  for (const auto& name : ours) writeFile(dir / name, "left");
  for (const auto& name : others) writeFile(dir / name, "other");

  ASSERT_EQ(runTool({dir / "in", dir / "out"}).exitCode, 0);

  std::vector<std::string> expected{"in.1", "in.vqr", "out.1", "out.vqr"};
  expected.insert(expected.end(), others.begin(), others.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(namesIn(dir.path()), expected);
}

// The lock of another run on the same output, held with flock.
class HeldLock {
 public:
  explicit HeldLock(const std::string& path)
      : fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  }
  ~HeldLock() {
    if (fd >= 0) ::close(fd);
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  bool ok() const { return locked; }

 private:
  int fd;
  bool locked = false;
};

TEST(OneWriter, HeldLockRefusesTheRunAndOtherOutputsGoOn) {
  TempDir dir;
  writeReplacedInput(dir);
  writeOldOutput(dir);
  const std::string oldHeader = readFile(dir / "out.vqr");
  {
    HeldLock lock(dir / "out.vqr.lock");
    ASSERT_TRUE(lock.ok());
    const auto refused = runTool({dir / "in", dir / "out"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "Error creating output vqr : " + (dir / "out") + "\n");
    EXPECT_EQ(refused.out, summary(dir));
    EXPECT_EQ(readFile(dir / "out.vqr"), oldHeader);
    EXPECT_TRUE(fileExists(dir / "out.vqr.lock"));  // the holder's, left alone

    const auto other = runTool({dir / "in", dir / "other"});
    EXPECT_EQ(other.exitCode, 0) << other.err;
  }
  // A lock file that nobody holds (as a killed run leaves it) does not stop a run.
  const auto after = runTool({dir / "in", dir / "out"});
  EXPECT_EQ(after.exitCode, 0) << after.err;
  EXPECT_FALSE(fileExists(dir / "out.vqr.lock"));
  EXPECT_FALSE(fileExists(dir / "other.vqr.lock"));
}

}  // namespace
