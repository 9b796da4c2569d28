// A file replaced whole through one descriptor of its directory: what it reads and
// refuses, the names of its lock and temporaries (the staged writer's), what its clean-up
// of killed runs removes and keeps, and the permissions it keeps.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "datafile/recording_lock.h"
#include "datafile/whole_file.h"
#include "support/test_support.h"

namespace {

using testing_support::fileExists;
using testing_support::namesIn;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

TEST(FileInPlace, ReadsOnlyARegularFileNeverThroughASymlink) {
  TempDir dir;
  writeFile(dir / "rec.vqr", "header");
  ASSERT_EQ(::symlink("rec.vqr", (dir / "link.vqr").c_str()), 0);
  ASSERT_EQ(::mkfifo((dir / "fifo.vqr").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir((dir / "dir.vqr").c_str(), 0700), 0);
  const struct {
    const char* base;
    FileInPlace::Read read;
  } cases[] = {{"rec", FileInPlace::Read::done},
               {"link", FileInPlace::Read::notRegular},
               {"fifo", FileInPlace::Read::notRegular},  // and never waited on
               {"dir", FileInPlace::Read::notRegular},
               {"gone", FileInPlace::Read::unreadable}};
  for (const auto& c : cases) {
    FileInPlace file(dir / c.base, FileInPlace::Kind::header);
    std::string bytes;
    EXPECT_EQ(file.read(bytes), c.read) << c.base;
    EXPECT_EQ(bytes, c.read == FileInPlace::Read::done ? "header" : "") << c.base;
  }
  FileInPlace missingDir(dir / "no/rec", FileInPlace::Kind::header);
  EXPECT_FALSE(missingDir.opened());
}

// The recording's lock, as every writer of it takes, also for a name whose lock must be
// cut to the directory's limit; a plot's is its own name's.
TEST(FileInPlace, LocksAsTheStagedWriterDoes) {
  TempDir dir;
  const std::string longName(250, 'r');
  EXPECT_EQ(FileInPlace(dir / "rec", FileInPlace::Kind::header).lockPath(), dir / "rec.vqr.lock");
  EXPECT_EQ(FileInPlace(dir / longName, FileInPlace::Kind::header).lockPath(),
            lockFileOf(dir / longName));
  EXPECT_EQ(FileInPlace(dir / "p.svg", FileInPlace::Kind::file).lockPath(), dir / "p.svg.lock");
  FileInPlace first(dir / "rec", FileInPlace::Kind::header);
  ASSERT_EQ(first.lock(), FileInPlace::Locked::taken);
  RecordingLock writer(dir / "rec");
  EXPECT_EQ(writer.result(), RecordingLock::Result::held);
  FileInPlace second(dir / "rec", FileInPlace::Kind::header);
  EXPECT_EQ(second.lock(), FileInPlace::Locked::held);
}

// Under the lock: the temporaries of killed runs on the name go (an edit's and a staged
// writer's), but one that is the only name of a file that the header reads; another name
// of such a file goes. Nothing goes without the lock.
TEST(FileInPlace, RemovesWhatKilledRunsLeftButWhatTheHeaderReads) {
  TempDir dir;
  writeFile(dir / "rec.vqr", "header");
  for (const char* name : {"rec.vqr.tmpAb3dE9", "rec.1.tmpAb3dE9", "rec.2.tmpzzzzzz",
                           "rec.3.tmp000000", "rec.vqr.tmp", "other.1.tmpAb3dE9"})
    writeFile(dir / name, name);
  ASSERT_EQ(::link((dir / "rec.3.tmp000000").c_str(), (dir / "rec.3").c_str()), 0);
  struct stat onlyName, linked;
  ASSERT_EQ(::stat((dir / "rec.2.tmpzzzzzz").c_str(), &onlyName), 0);
  ASSERT_EQ(::stat((dir / "rec.3").c_str(), &linked), 0);
  StagedOutput::InputFiles keep;
  keep.files = {{onlyName.st_dev, onlyName.st_ino}, {linked.st_dev, linked.st_ino}};

  FileInPlace unlocked(dir / "rec", FileInPlace::Kind::header);
  unlocked.removeLeftovers(keep);
  EXPECT_EQ(namesIn(dir.path()).size(), 8u);
  FileInPlace file(dir / "rec", FileInPlace::Kind::header);
  ASSERT_EQ(file.lock(), FileInPlace::Locked::taken);
  file.removeLeftovers(keep);
  EXPECT_EQ(namesIn(dir.path()),
            (std::vector<std::string>{"other.1.tmpAb3dE9", "rec.2.tmpzzzzzz", "rec.3", "rec.vqr",
                                      "rec.vqr.lock", "rec.vqr.tmp"}));
}

TEST(FileInPlace, KeepsThePermissionsOfTheFileRead) {
  TempDir dir;
  writeFile(dir / "rec.vqr", "old");
  ASSERT_EQ(::chmod((dir / "rec.vqr").c_str(), 0640), 0);
  FileInPlace file(dir / "rec", FileInPlace::Kind::header);
  ASSERT_EQ(file.lock(), FileInPlace::Locked::taken);
  std::string bytes;
  ASSERT_EQ(file.read(bytes), FileInPlace::Read::done);
  ASSERT_EQ(file.replace("new"), FileInPlace::Replaced::done);
  EXPECT_EQ(readFile(dir / "rec.vqr"), "new");
  struct stat st;
  ASSERT_EQ(::stat((dir / "rec.vqr").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A file that was read and is gone before the rename is not put back: the name no longer
// holds what was read.
TEST(FileInPlace, ReplacesOnlyTheFileItRead) {
  TempDir dir;
  writeFile(dir / "rec.vqr", "old");
  FileInPlace file(dir / "rec", FileInPlace::Kind::header);
  std::string bytes;
  ASSERT_EQ(file.read(bytes), FileInPlace::Read::done);
  ASSERT_EQ(::unlink((dir / "rec.vqr").c_str()), 0);
  EXPECT_EQ(file.replace("new"), FileInPlace::Replaced::changed);
  EXPECT_FALSE(fileExists(dir / "rec.vqr"));
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{});
}

}  // namespace
