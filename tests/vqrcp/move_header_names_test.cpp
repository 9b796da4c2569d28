// vqrcp --move links and removes only the sample files that are plainly the recording's
// own: in the header's own directory, named there without a directory, "..", or an
// absolute path, not a symlink, and in a sticky directory owned by the header's owner.
// Whoever wrote the header chose its names: every other sample file is copied, and it
// stays where it is, as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/nobody.h"
#include "support/recordings.h"
#include "support/test_support.h"

namespace {

using testing_support::case_printing::operator<<;

using testing_support::nobody;
using testing_support::readFile;
using testing_support::TempDir;

struct Where {
  const char* label;
  const char* file;     // channel 1's sample file, below the test's directory
  const char* key;      // the header's "file" key for it ("" for the file's absolute path)
  bool symlinked;       // shared/rec.1 is a symlink to the file
  bool sticky;          // shared is a 1777 directory, the header nobody's (as root only)
  bool nobodysFile;     // the file is nobody's
  bool moved;           // the file is linked under the new name and its name removed
  bool longer = false;  // the file holds bytes past its stored samples
};

class MoveOfANamedFile : public ::testing::TestWithParam<Where> {};

struct stat statusOf(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st;
}

TEST_P(MoveOfANamedFile, LinksOnlyTheRecordingsOwn) {
  const Where& w = GetParam();
  if (w.sticky && ::geteuid() != 0) GTEST_SKIP() << "needs root, to give files to nobody";
  TempDir dir;
  const std::string shared = dir / "shared";
  ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
  for (const char* sub : {"outside", "shared/sub"})
    ASSERT_EQ(::mkdir((dir / sub).c_str(), 0700), 0);
  recordings::Recording recording;
  recording.channels = {recordings::channel(1, vqr_code::f4, 0, {1, 2, 3}, "A"),
                        recordings::channel(2, vqr_code::f4, 0, {4, 5}, "B")};
  ASSERT_TRUE(recordings::write(shared + "/rec", recording));
  const auto values = recordings::values(shared + "/rec");
  const std::string samples = readFile(shared + "/rec.1");

  // Channel 1's samples go where the case puts them, 0600, and the header names them so.
  const std::string file = dir / w.file;
  if (file != shared + "/rec.1") {
    ASSERT_EQ(::rename((shared + "/rec.1").c_str(), file.c_str()), 0);
  }
  if (w.longer) testing_support::writeFile(file, samples + "tail");
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  if (w.nobodysFile) {
    ASSERT_EQ(::chown(file.c_str(), nobody, nobody), 0);
  }
  if (w.symlinked) {
    ASSERT_EQ(::symlink(file.c_str(), (shared + "/rec.1").c_str()), 0);
  }
  const std::string key = *w.key != '\0' ? w.key : file;
  std::string header = readFile(shared + "/rec.vqr");
  const std::string own = "file{rec.1}";
  header.replace(header.find(own), own.size(), "file{" + key + "}");
  testing_support::writeFile(shared + "/rec.vqr", header);
  if (w.sticky) {
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(::chown((shared + "/rec.vqr").c_str(), nobody, nobody), 0);
    ASSERT_EQ(::chown((shared + "/rec.2").c_str(), nobody, nobody), 0);
  }
  const struct stat before = statusOf(file);

  const testing_support::RunResult run =
      testing_support::run(VQRCP_PATH, {"--move", "rec", "new"}, shared);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(recordings::values(shared + "/new") == values);
  EXPECT_EQ(readFile(shared + "/new.1"), samples);
  EXPECT_FALSE(testing_support::fileExists(shared + "/rec.vqr"));
  EXPECT_FALSE(testing_support::fileExists(shared + "/rec.2"));  // always the recording's own
  const struct stat made = statusOf(shared + "/new.1");
  const struct stat after = statusOf(file);
  if (w.moved) {
    EXPECT_EQ(made.st_ino, before.st_ino);
    EXPECT_FALSE(testing_support::fileExists(file));
    return;
  }
  // Copied, and no more readable than the file it copies; the file stays as it was.
  EXPECT_NE(made.st_ino, before.st_ino);
  EXPECT_EQ(made.st_mode & 07777, 0600u);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 1u);
  EXPECT_EQ(readFile(file), w.longer ? samples + "tail" : samples);
  if (w.symlinked) {
    EXPECT_TRUE(S_ISLNK(statusOf(shared + "/rec.1").st_mode));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, MoveOfANamedFile,
    ::testing::Values(
        Where{"its_own", "shared/rec.1", "rec.1", false, false, false, true},
        Where{"another_name_beside_it", "shared/keep.1", "keep.1", false, false, false, true},
        Where{"climbing_out", "outside/keep.1", "../outside/keep.1", false, false, false, false},
        Where{"absolute", "outside/keep.1", "", false, false, false, false},
        Where{"below_it", "shared/sub/keep.1", "sub/keep.1", false, false, false, false},
        Where{"through_a_symlink_out", "outside/keep.1", "rec.1", true, false, false, false},
        // A hostile user's header in a shared directory names another user's file.
        Where{"someone_elses_in_a_sticky_directory", "shared/keep.1", "keep.1", false, true, false,
              false},
        Where{"climbing_out_of_a_sticky_directory", "outside/keep.1", "../outside/keep.1", false,
              true, false, false},
        Where{"climbing_out_to_a_longer_file", "outside/keep.1", "../outside/keep.1", false, true,
              false, false, true},
        Where{"the_owners_in_a_sticky_directory", "shared/keep.1", "keep.1", false, true, true,
              true}),
    testing_support::namedBy(&Where::label));

// The output a copy replaces names its sample files too: the commit removes those that
// the new output lacks, and in a sticky directory only the replaced header's owner's. A
// header that nobody wrote there does not make a run of root remove another's file.
TEST(ReplacedOutput, InAStickyDirectoryKeepsAnotherOwnersFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give files to nobody";
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
  recordings::Recording two, one;
  two.channels = {recordings::channel(1, vqr_code::f4, 0, {1, 2}, "A"),
                  recordings::channel(2, vqr_code::f4, 0, {3, 4}, "B")};
  one.channels = {two.channels[0]};
  ASSERT_TRUE(recordings::write(dir / "out", two));
  ASSERT_TRUE(recordings::write(dir / "rec", one));
  for (const char* name : {"out.vqr", "out.1"})
    ASSERT_EQ(::chown((dir / name).c_str(), nobody, nobody), 0);
  const std::string others = readFile(dir / "out.2");  // root's, as a third user's would be
  const testing_support::RunResult run =
      testing_support::run(VQRCP_PATH, {"rec", "out"}, dir.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(readFile(dir / "out.2"), others);
  EXPECT_TRUE(recordings::values(dir / "out") == recordings::values(dir / "rec"));
}

}  // namespace
