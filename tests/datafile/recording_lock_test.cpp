// The recording's lock as a program that edits a header in place takes it, and as the
// staged writer holds it: the two exclude each other, every call of the lock goes
// through the system-call seam (each one failed in turn leaves no lock taken by mistake
// and nothing that a later run cannot take), and a lock whose name another process gave
// to another file meanwhile is left alone at the end.
#include "datafile/recording_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "datafile/staged_output.h"
#include "support/case_names.h"
#include "support/failing_calls.h"
#include "support/test_support.h"

namespace {

using testing_support::case_printing::operator<<;

using testing_support::fileExists;
using testing_support::readFile;
using testing_support::TempDir;
using Result = RecordingLock::Result;

TEST(RecordingLock, AndTheStagedWriterExcludeEachOther) {
  TempDir dir;
  {
    const RecordingLock lock(dir / "rec");
    ASSERT_EQ(lock.result(), Result::taken);
    EXPECT_EQ(lock.path(), dir / "rec.vqr.lock");
    StagedOutput staged(dir / "rec");
    EXPECT_FALSE(staged.prepare(1));
    EXPECT_EQ(staged.refusal(), StagedOutput::Refusal::lockHeld);
  }
  EXPECT_FALSE(fileExists(dir / "rec.vqr.lock"));
  {
    StagedOutput staged(dir / "rec");
    ASSERT_TRUE(staged.prepare(1));
    EXPECT_EQ(RecordingLock(dir / "rec").result(), Result::held);
  }
  EXPECT_FALSE(fileExists(dir / "rec.vqr.lock"));
}

// The lock in turn with each of its calls failed: taken only where the failure is
// overcome (the second look at the lock, which is tried again, or its removal at the
// end), and a lock file left only where its identity was unknown or its removal failed;
// a later lock takes it and removes it.
TEST(RecordingLock, EveryCallFailedInTurnLeavesNothingHeld) {
  std::vector<std::string> successful;
  int failures = 0;
  for (int k = 1;; ++k) {
    SCOPED_TRACE("call " + std::to_string(k));
    TempDir dir;
    Result result;
    std::vector<std::string> calls;
    std::string failed;
    {
      const failing_calls::FailCall fail(k);
      result = RecordingLock(dir / "rec").result();
      calls = failing_calls::log().calls;
      failed = failing_calls::log().failed;
    }
    if (failed.empty()) {  // k is past the last call
      EXPECT_EQ(result, Result::taken);
      successful = calls;
      break;
    }
    ++failures;
    SCOPED_TRACE("failed: " + failed);
    // The calls up to the lock's second look take it; those after it release it.
    const bool taking = std::find(calls.begin(), calls.begin() + (k - 1),
                                  "statusAt rec.vqr.lock") == calls.begin() + (k - 1);
    const bool overcome = !taking || failed == "statusAt rec.vqr.lock";
    EXPECT_EQ(result, overcome ? Result::taken : Result::unmade);
    const bool mayStay = failed == "fileStatus" || (!taking && failed == "statusAt rec.vqr.lock") ||
                         failed == "unlinkAt rec.vqr.lock";
    if (!mayStay) {
      EXPECT_FALSE(fileExists(dir / "rec.vqr.lock"));
    }
    {
      const RecordingLock again(dir / "rec");
      EXPECT_EQ(again.result(), Result::taken);
    }
    EXPECT_FALSE(fileExists(dir / "rec.vqr.lock"));
  }
  EXPECT_GT(failures, 8);
  // Every call, the lock file's and the directory's closes too, goes through the seam.
  const char* kinds[] = {"openDirectory", "nameLimit", "openLock", "fileStatus", "lock",
                         "statusAt",      "statusAt",  "unlinkAt", "close",      "close"};
  ASSERT_EQ(successful.size(), std::size(kinds)) << testing::PrintToString(successful);
  for (std::size_t i = 0; i < successful.size(); ++i)
    EXPECT_EQ(successful[i].compare(0, std::string(kinds[i]).size(), kinds[i]), 0) << successful[i];
}

// While the lock is held another process puts another file, or a symlink, under its name:
// at the end the writer removes only the file it locked, and leaves that one.
struct SwapCase {
  const char* label;
  bool staged;   // held by a staged writer, else by RecordingLock
  bool symlink;  // a symlink to a file put under the name, else another file
};

class LockNameTakenMeanwhile : public testing::TestWithParam<SwapCase> {};

TEST_P(LockNameTakenMeanwhile, IsLeftAtTheEnd) {
  TempDir dir;
  const std::string lock = dir / "rec.vqr.lock";
  testing_support::writeFile(dir / "other", "someone else's");
  {
    std::unique_ptr<RecordingLock> editing;
    std::unique_ptr<StagedOutput> staged;
    if (GetParam().staged) {
      staged = std::make_unique<StagedOutput>(dir / "rec");
      ASSERT_TRUE(staged->prepare(1));
    } else {
      editing = std::make_unique<RecordingLock>(dir / "rec");
      ASSERT_EQ(editing->result(), Result::taken);
    }
    if (GetParam().symlink) {
      ASSERT_EQ(::unlink(lock.c_str()), 0);
      ASSERT_EQ(::symlink("other", lock.c_str()), 0);
    } else {
      ASSERT_EQ(std::rename((dir / "other").c_str(), lock.c_str()), 0);
    }
  }
  struct stat st;
  ASSERT_EQ(::lstat(lock.c_str(), &st), 0);
  EXPECT_EQ(S_ISLNK(st.st_mode), GetParam().symlink);
  EXPECT_EQ(readFile(lock), "someone else's");
}

INSTANTIATE_TEST_SUITE_P(Holders, LockNameTakenMeanwhile,
                         testing::Values(SwapCase{"EditAnotherFile", false, false},
                                         SwapCase{"EditASymlink", false, true},
                                         SwapCase{"StagedAnotherFile", true, false},
                                         SwapCase{"StagedASymlink", true, true}),
                         testing_support::namedBy(&SwapCase::label));

}  // namespace
