// The commit of a staged output with each of its system calls failed in turn, over an
// older output of two channels that the new one of one channel replaces. The failure is
// reported; a failure before the old header is removed leaves the old output whole, one
// after the new header's rename the new output whole, and one in between no header at
// all (never a header over samples it does not describe); no temporary file is left.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "datafile/vqr.h"
#include "support/failing_calls.h"
#include "support/test_support.h"
#include "tool/staged_output.h"

namespace {

using testing_support::fileExists;
using testing_support::readFile;
using testing_support::TempDir;

const std::vector<double> oldSamples = {1, 2, 3};
const std::vector<double> newSamples = {7, 8, 9, 10};

// The older output: base.vqr with channels 1 and 2.
void makeOldOutput(const std::string& base) {
  vqr old;
  old.create(base);
  for (int number : {1, 2}) {
    ASSERT_NE(old.add(number, vqr_code::f4, 0), nullptr);
    ASSERT_EQ(old.write(number, 3, oldSamples.data()), vqr_status::ok);
  }
  ASSERT_TRUE(old.close(vqr_header::text));
}

std::vector<std::string> temporaries(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".tmp") != std::string::npos || name.find(".lock") != std::string::npos)
      found.push_back(name);
  }
  return found;
}

TEST(StagedCommitFaults, EveryCallFailedInTurnLeavesOneWholeOutputOrNone) {
  std::vector<std::string> successful;
  for (int k = 1;; ++k) {
    SCOPED_TRACE("call " + std::to_string(k));
    TempDir dir;
    const std::string base = dir / "out";
    makeOldOutput(base);
    const std::string oldHeader = readFile(base + ".vqr");
    const std::string oldFirst = readFile(base + ".1");
    std::string newHeader, newFirst;
    bool committed = false;
    {
      StagedOutput staged(base);
      ASSERT_TRUE(staged.prepare(1));
      vqr output;
      output.create(base);
      output.Sampling(DT::time(DT::usPerSecond)).Length(4);
      chan* target = output.add(1, vqr_code::f4, 0);
      ASSERT_NE(target, nullptr);
      ASSERT_EQ(staged.stage(*target, 16), StagedOutput::Staging::ready);
      ASSERT_EQ(target->write(4, newSamples.data()), vqr_status::ok);
      std::ostringstream text;
      output.wrs(text, vqr_header::text);
      newHeader = text.str();
      {
        failing_calls::FailCall fail(k);
        committed = staged.commit(output);
      }
      output.clear_chans();
    }
    const failing_calls::Log& log = failing_calls::log();
    EXPECT_TRUE(temporaries(dir.path()).empty());
    if (log.failed.empty()) {  // k is past the last call: the commit as it runs
      EXPECT_TRUE(committed);
      EXPECT_EQ(readFile(base + ".vqr"), newHeader);
      EXPECT_EQ(readFile(base + ".1").size(), 16u);
      EXPECT_FALSE(fileExists(base + ".2"));
      successful = log.calls;
      break;
    }
    SCOPED_TRACE("failed: " + log.failed);
    // The calls of a commit in order: create, write, fsync, close of the new header's
    // temporary, unlink of the old header, rename of the sample file, unlink of the
    // replaced sample file out.2, rename of the header, sync of the directory.
    const std::size_t failedAt = log.calls.size();
    if (log.failed == "unlink " + base + ".2") {
      // The one call whose failure is not a failed commit: a sample file that no header
      // names any more stays behind, the new output is whole.
      EXPECT_TRUE(committed);
      EXPECT_EQ(readFile(base + ".vqr"), newHeader);
      EXPECT_TRUE(fileExists(base + ".2"));
      continue;
    }
    EXPECT_FALSE(committed);
    if (failedAt <= 5) {  // up to the removal of the old header
      EXPECT_EQ(readFile(base + ".vqr"), oldHeader);
      EXPECT_EQ(readFile(base + ".1"), oldFirst);
      EXPECT_TRUE(fileExists(base + ".2"));
    } else if (failing_calls::failedIs("syncDirectory")) {
      EXPECT_EQ(readFile(base + ".vqr"), newHeader);
      EXPECT_EQ(readFile(base + ".1").size(), 16u);
    } else {
      EXPECT_FALSE(fileExists(base + ".vqr"));
    }
  }
  const std::vector<std::string> kinds = {"create", "write",  "fsync",  "close",        "unlink",
                                          "rename", "unlink", "rename", "syncDirectory"};
  ASSERT_EQ(successful.size(), kinds.size());
  for (std::size_t i = 0; i < kinds.size(); ++i)
    EXPECT_EQ(successful[i].compare(0, kinds[i].size(), kinds[i]), 0) << successful[i];
}

}  // namespace
