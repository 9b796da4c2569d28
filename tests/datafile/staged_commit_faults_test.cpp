// The commit of a staged output with each of its system calls failed in turn, over an
// older output of two channels that the new one of one channel replaces, its first sample
// file small or large enough to be parked (moved onto an empty temporary and removed once
// the new header is in place). The failure is reported; a failure before the old header
// is removed leaves the old output whole, one after the new header's rename the new
// output whole, and one in between no header at all (never a header over samples it does
// not describe); a parking that cannot be made only leaves the old file to the rename;
// no temporary file is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "datafile/staged_output.h"
#include "datafile/vqr.h"
#include "support/failing_calls.h"
#include "support/test_support.h"

namespace {

using testing_support::fileExists;
using testing_support::readFile;
using testing_support::TempDir;

const std::vector<double> newSamples = {7, 8, 9, 10};

// The older output: base.vqr with channels 1 (of firstLength samples) and 2.
void makeOldOutput(const std::string& base, int firstLength) {
  vqr old;
  old.create(base);
  for (int number : {1, 2}) {
    const int length = number == 1 ? firstLength : 3;
    const std::vector<double> samples(static_cast<std::size_t>(length), number);
    ASSERT_NE(old.add(number, vqr_code::f4, 0), nullptr);
    ASSERT_EQ(old.write(number, length, samples.data()), vqr_status::ok);
  }
  ASSERT_TRUE(old.close(vqr_header::text));
}

struct OldOutput {
  const char* name;
  int firstLength;
  std::vector<std::string> commitCalls;  // the kinds of a commit's calls, in order
};

// The calls of a commit in order: create, write, fsync, close of the new header's
// temporary; create and close of the parking where there is one; unlink of the old
// header; rename of the old sample file onto its parking, rename of the new one; rename
// of the header; unlink of the replaced sample file out.2, of the parked one; sync of the
// directory.
const OldOutput oldOutputs[] = {
    {"Small",
     3,
     {"create", "write", "fsync", "close", "unlink", "rename", "rename", "unlink",
      "syncDirectory"}},
    {"Parked",
     1 << 19,  // 2 MiB
     {"create", "write", "fsync", "close", "create", "close", "unlink", "rename", "rename",
      "rename", "unlink", "unlink", "syncDirectory"}},
};

void PrintTo(const OldOutput& shape, std::ostream* out) { *out << shape.name; }

class StagedCommitFaults : public testing::TestWithParam<OldOutput> {};

std::vector<std::string> temporaries(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".tmp") != std::string::npos || name.find(".lock") != std::string::npos)
      found.push_back(name);
  }
  return found;
}

TEST_P(StagedCommitFaults, EveryCallFailedInTurnLeavesOneWholeOutputOrNone) {
  const OldOutput& shape = GetParam();
  std::vector<std::string> successful;
  for (int k = 1;; ++k) {
    SCOPED_TRACE("call " + std::to_string(k));
    TempDir dir;
    const std::string base = dir / "out";
    makeOldOutput(base, shape.firstLength);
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
    const std::size_t failedAt = static_cast<std::size_t>(k);  // from 1
    const std::string parking = base + ".1.tmp";
    const bool headerRemoved =
        std::find(log.calls.begin(), log.calls.begin() + static_cast<long>(failedAt - 1),
                  "unlink " + base + ".vqr") != log.calls.begin() + static_cast<long>(failedAt - 1);
    const auto parkingCall = [&](std::size_t at) {  // the call at (from 1) is of the parking
      const std::string& call = log.calls[at - 1];
      return call.compare(0, 7 + parking.size(), "create " + parking) == 0 ||
             call.compare(0, 7 + parking.size(), "unlink " + parking) == 0;
    };
    const bool ofParking = parkingCall(failedAt) ||
                           (log.failed == "close" && failedAt > 1 && parkingCall(failedAt - 1));
    if (log.failed == "unlink " + base + ".2" || ofParking) {
      // The calls whose failure is not a failed commit: a sample file that no header names
      // any more stays behind, or the old file is replaced by the rename itself (and a
      // parked one that could not be removed goes at the end); the new output is whole.
      EXPECT_TRUE(committed);
      EXPECT_EQ(readFile(base + ".vqr"), newHeader);
      EXPECT_EQ(readFile(base + ".1").size(), 16u);
      EXPECT_EQ(fileExists(base + ".2"), log.failed == "unlink " + base + ".2");
      continue;
    }
    EXPECT_FALSE(committed);
    if (!headerRemoved) {  // up to the removal of the old header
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
  const std::vector<std::string>& kinds = shape.commitCalls;
  ASSERT_EQ(successful.size(), kinds.size());
  for (std::size_t i = 0; i < kinds.size(); ++i)
    EXPECT_EQ(successful[i].compare(0, kinds[i].size(), kinds[i]), 0) << successful[i];
}

INSTANTIATE_TEST_SUITE_P(OldFirstFile, StagedCommitFaults, testing::ValuesIn(oldOutputs),
                         [](const testing::TestParamInfo<OldOutput>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
