// vqrdump when a resource runs out: memory, the file-size limit, a full file system. The
// run reports it in one line with exit 1, and a plot that cannot be written whole leaves
// the old file as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/sanitized.h"
#include "support/small_file_system.h"
#include "support/test_support.h"
#include "vqrdump/dump_fixture.h"

namespace {

using testing_support::namesIn;
using testing_support::readFile;
using testing_support::RunResult;
using testing_support::SmallFileSystem;
using testing_support::TempDir;
using testing_support::writeFile;

// Runs vqrdump in dir through the shell after `ulimit LIMIT` ("-v 102400", "-f 1").
RunResult vqrdumpUnder(const TempDir& dir, const std::string& limit,
                       const std::vector<std::string>& args) {
  return testing_support::runUnderLimit(limit, dump_test::vqrdumpPath(), args, dir.path());
}

#ifndef VQR_TEST_SANITIZED
class NotEnoughMemory : public ::testing::TestWithParam<std::vector<std::string>> {};

// A header of more channels than 100 MiB of address space holds: the line, exit 1, no
// abort, in every mode.
TEST_P(NotEnoughMemory, OneLineAndExitOne) {
  // Under qemu-user the limit holds the emulator too, whose own code buffer (128 MiB)
  // is larger than it.
  if (testing_support::emulated()) GTEST_SKIP() << "the emulator exceeds the limit";
  TempDir dir;
  std::string header = "#vqrTXT0\n[info]\n sampling{10s}\n date{01.01.2000 00:00:00}\n file{big}\n";
  for (int k = 1; k <= 300000; ++k)
    header += "[channel]\n channel{" + std::to_string(k) + "}\n code{f4}\n file{big.1}\n";
  writeFile(dir / "big.vqr", header + "[]\n");
  const auto result = vqrdumpUnder(dir, "-v 102400", dump_test::joined({"big"}, GetParam()));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "vqrdump: Not enough memory\n");
  EXPECT_FALSE(testing_support::fileExists(dir / "p.svg"));
}

INSTANTIATE_TEST_SUITE_P(Modes, NotEnoughMemory,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"--json"},
                                           std::vector<std::string>{"--csv"},
                                           std::vector<std::string>{"--plot", "p.svg"}));
#endif

// The plot of the recording at --width 10000 is about 20 KiB: past a file-size limit of
// one block and past a file system of 8 KiB.
TEST(PlotFailure, FileSizeLimitLeavesTheOldFile) {
  TempDir dir;
  dump_test::writeRecording(dir, "rec");
  writeFile(dir / "old.svg", "old picture");
  ::chmod((dir / "old.svg").c_str(), 0640);
  const auto before = namesIn(dir.path());
  const auto result = vqrdumpUnder(dir, "-f 1", {"rec", "--plot", "old.svg", "--width", "10000"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "vqrdump: Can't write file : old.svg\n");
  EXPECT_EQ(readFile(dir / "old.svg"), "old picture");
  EXPECT_EQ(namesIn(dir.path()), before);
  // Where it fits, the new plot takes the old file's place and its permissions.
  ASSERT_EQ(dump_test::vqrdump(dir, {"rec", "--plot", "old.svg"}).exitCode, 0);
  EXPECT_EQ(readFile(dir / "old.svg").rfind("<?xml", 0), 0u);
  struct stat st;
  ASSERT_EQ(::stat((dir / "old.svg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(PlotFailure, FullFileSystemLeavesTheOldFile) {
  TempDir dir;
  SmallFileSystem small(dir / "small", 8192);
  if (!small.ok()) GTEST_SKIP() << "no tmpfs can be mounted here";
  dump_test::writeRecording(dir, "rec");
  writeFile(dir / "small/old.svg", "old picture");
  const auto result =
      dump_test::vqrdump(dir, {"rec", "--plot", "small/old.svg", "--width", "10000"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "vqrdump: Can't write file : small/old.svg\n");
  EXPECT_EQ(readFile(dir / "small/old.svg"), "old picture");
  EXPECT_EQ(namesIn(dir / "small"), std::vector<std::string>{"old.svg"});
}

// A plot named by a symlink replaces the link; the file it points to is never opened.
TEST(PlotFailure, SymlinkIsReplacedNotFollowed) {
  TempDir dir;
  dump_test::writeRecording(dir, "rec");
  writeFile(dir / "target.txt", "not a picture");
  ASSERT_EQ(::symlink("target.txt", (dir / "p.svg").c_str()), 0);
  ASSERT_EQ(dump_test::vqrdump(dir, {"rec", "--plot", "p.svg"}).exitCode, 0);
  EXPECT_EQ(readFile(dir / "target.txt"), "not a picture");
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "p.svg"));
  EXPECT_EQ(readFile(dir / "p.svg").rfind("<?xml", 0), 0u);
}

}  // namespace
