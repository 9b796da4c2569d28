// An edit in a directory that another process changes meanwhile: the header is opened
// once, through the directory whose lock the edit holds, and replaced through the same
// directory only while its name still holds the file read. Each race is made at one
// system call (support/system_call_hooks.h); what the edit did is checked, never its
// timing.
// And what a killed edit leaves, which the next run removes.
#include "vqredit/run_edit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "support/recordings.h"
#include "support/system_call_hooks.h"
#include "support/test_support.h"

namespace {

using system_call_hooks::Call;
using system_call_hooks::Hooks;
using testing_support::readFile;
using testing_support::TempDir;

void writeRecording(const std::string& base, const std::string& site) {
  recordings::Recording recording;
  recording.site = site;
  recording.channels = {recordings::channel(1, vqr_code::f4, 0, {1.5, 2.5}, "X")};
  ASSERT_TRUE(recordings::write(base, recording));
}

struct Edit {
  int exit = -1;
  std::string out;
  std::string err;
};

Edit edit(const std::string& recording, const std::vector<std::string>& fields) {
  vqredit::Options options;
  options.recording = recording;
  for (std::size_t i = 0; i + 1 < fields.size(); i += 2)
    options.request.info.push_back({fields[i], fields[i + 1]});
  std::ostringstream out, err;
  Edit result;
  result.exit = vqredit::runEdit(options, out, err);
  result.out = out.str();
  result.err = err.str();
  return result;
}

std::string siteOf(const std::string& base) { return recordings::fields(base)[4]; }

// shared/ holds the recording; other/ (standing for a directory that only root may
// write) a recording of the same name.
class SharedDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(::mkdir(other.c_str(), 0700), 0);
    writeRecording(shared + "/rec", "here");
    writeRecording(other + "/rec", "secret");
    otherHeader = readFile(other + "/rec.vqr");
  }
  TempDir dir;
  const std::string shared = dir / "shared";
  const std::string moved = dir / "moved";
  const std::string other = dir / "other";
  std::string otherHeader;
};

// Once the lock is being taken, the directory is renamed away and a symlink to the
// other directory put under its name: the edit goes on in the directory it locked.
TEST_F(SharedDirectory, RenamedAwayAfterTheLockIsTheDirectoryEdited) {
  Hooks hooks;
  hooks.pauseBefore("openLock", "rec.vqr.lock", [&](const Call&) {
    ASSERT_EQ(::rename(shared.c_str(), moved.c_str()), 0);
    ASSERT_EQ(::symlink(other.c_str(), shared.c_str()), 0);
  });
  const Edit result = edit(shared + "/rec", {"--site", "edited"});
  ASSERT_EQ(hooks.paused(), std::vector<bool>{true});
  EXPECT_EQ(result.exit, 0) << result.err;
  EXPECT_EQ(readFile(other + "/rec.vqr"), otherHeader);
  EXPECT_EQ(testing_support::temporariesIn(other), std::vector<std::string>{});
  EXPECT_EQ(siteOf(moved + "/rec"), "site=edited");
}

// The header swapped for a symlink to another header after the edit began: never
// opened through the link, never written back as a new file.
TEST_F(SharedDirectory, HeaderSwappedForASymlinkIsRefused) {
  Hooks hooks;
  hooks.pauseBefore("openLock", "rec.vqr.lock", [&](const Call&) {
    ASSERT_EQ(::rename((shared + "/rec.vqr").c_str(), (shared + "/away.vqr").c_str()), 0);
    ASSERT_EQ(::symlink((other + "/rec.vqr").c_str(), (shared + "/rec.vqr").c_str()), 0);
  });
  const Edit result = edit(shared + "/rec", {"--site", "edited"});
  ASSERT_EQ(hooks.paused(), std::vector<bool>{true});
  EXPECT_EQ(result.exit, 1);
  EXPECT_EQ(result.err, "vqredit: " + shared + "/rec.vqr: is not a regular file\n");
  struct stat st;
  ASSERT_EQ(::lstat((shared + "/rec.vqr").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(readFile(other + "/rec.vqr"), otherHeader);
  EXPECT_EQ(testing_support::temporariesIn(shared), std::vector<std::string>{});
}

// Another file put under the header's name while the new one is written: it stays,
// and the edit says so.
TEST_F(SharedDirectory, HeaderReplacedBeforeTheRenameStays) {
  const std::string replaced = readFile(other + "/rec.vqr");
  Hooks hooks;
  hooks.pauseWhen(
      [](const Call& call) {
        return call.kind == "createAt" && call.name.compare(0, 11, "rec.vqr.tmp") == 0;
      },
      [&](const Call&) {
        testing_support::writeFile(shared + "/new.vqr", replaced);
        ASSERT_EQ(::rename((shared + "/new.vqr").c_str(), (shared + "/rec.vqr").c_str()), 0);
      });
  const Edit result = edit(shared + "/rec", {"--site", "edited"});
  ASSERT_EQ(hooks.paused(), std::vector<bool>{true});
  EXPECT_EQ(result.exit, 1);
  EXPECT_EQ(result.err, "vqredit: " + shared +
                            "/rec.vqr: another file was put under its name meanwhile, and stays\n");
  EXPECT_EQ(readFile(shared + "/rec.vqr"), replaced);
  EXPECT_EQ(testing_support::temporariesIn(shared), std::vector<std::string>{});
}

// Killed just before its rename, an edit leaves its temporary; the next edit of the
// recording removes it under the lock, and nothing else.
TEST(KilledEdit, LeavesATemporaryThatTheNextRunRemoves) {
  TempDir dir;
  writeRecording(dir / "rec", "here");
  testing_support::writeFile(dir / "rec.vqr.tmp", "not a temporary: six letters missing");
  testing_support::writeFile(dir / "other.vqr.tmpABCDEF", "another recording's");
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    Hooks hooks;
    hooks.pauseBefore("renameAt", "rec.vqr", [](const Call&) { ::raise(SIGKILL); });
    ::_exit(edit(dir / "rec", {"--site", "killed"}).exit);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  const std::vector<std::string> left = testing_support::temporariesIn(dir.path());
  ASSERT_EQ(left.size(), 4u);  // the lock, and the killed edit's temporary
  EXPECT_EQ(siteOf(dir / "rec"), "site=here");

  const auto second = testing_support::run(VQREDIT_PATH, {"rec", "--site", "again"}, dir.path());
  EXPECT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(siteOf(dir / "rec"), "site=again");
  EXPECT_EQ(testing_support::temporariesIn(dir.path()),
            (std::vector<std::string>{"other.vqr.tmpABCDEF", "rec.vqr.tmp"}));
}

}  // namespace
