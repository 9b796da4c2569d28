// A whole staged write (prepare with its lock and clean-up, staging, finishing, the commit
// and the end) with each of its system calls failed in turn, over an older output, with a
// leftover of a killed run beside it: channels 1 and 2 replaced by channel 1 (an old
// sample file to remove), and channel 2 replaced by channels 1 and 2 (a new sample file
// with nothing to park, then one with an old file to park); once with unnamed temporary
// files and once with named ones (a file system without unnamed files). A failure before the new
// header's rename leaves the old output exactly as it was, byte for byte; one after it leaves the
// new output whole; no temporary file or lock is left, but for the one whose removal or check was
// the call that failed, and a run after it leaves none.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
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

struct Shape {
  const char* name;
  std::vector<int> oldChannels;
  std::vector<int> newChannels;
};

void PrintTo(const Shape& shape, std::ostream* out) { *out << shape.name; }

const Shape shapes[] = {{"OneOfTwo", {1, 2}, {1}}, {"TwoOverTheSecond", {2}, {1, 2}}};

// The older output: base.vqr with the channels of three samples.
void makeOldOutput(const std::string& base, const std::vector<int>& numbers) {
  vqr old;
  old.create(base);
  for (int number : numbers) {
    const std::vector<double> samples(3, number);
    ASSERT_NE(old.add(number, vqr_code::f4, 0), nullptr);
    ASSERT_EQ(old.write(number, 3, samples.data()), vqr_status::ok);
  }
  ASSERT_TRUE(old.close(vqr_header::text));
}

std::vector<std::string> stagedFiles(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".tmp") != std::string::npos || name.find(".lock") != std::string::npos)
      found.push_back(name);
  }
  return found;
}

// One staged write of the new output over base; true when the commit succeeded.
bool writeNew(const std::string& base, const std::vector<int>& numbers, std::string& newHeader) {
  StagedOutput staged(base);
  if (!staged.prepare(static_cast<int>(numbers.size()))) return false;
  vqr output;
  output.create(base);
  output.Sampling(DT::time(DT::usPerSecond)).Length(4);
  const struct DropChannels {
    vqr& file;
    ~DropChannels() { file.clear_chans(); }
  } drop{output};
  for (int number : numbers) {
    chan* target = output.add(number, vqr_code::f4, 0);
    if (target == nullptr) return false;
    if (staged.stage(*target, 16) != StagedOutput::Staging::ready) return false;
    if (target->write(4, newSamples.data()) != vqr_status::ok) return false;
    if (!staged.finish(*target)) return false;
  }
  std::ostringstream text;
  output.wrs(text, vqr_header::text);
  newHeader = text.str();
  return staged.commit(output);
}

// The name that the failed call names, if any ("renameAt a b" names a).
std::string nameIn(const std::string& call) {
  const std::size_t space = call.find(' ');
  if (space == std::string::npos) return "";
  const std::size_t end = call.find(' ', space + 1);
  return call.substr(space + 1, end == std::string::npos ? end : end - space - 1);
}

class StagedWriteFaults : public testing::TestWithParam<std::tuple<bool, Shape>> {};

TEST_P(StagedWriteFaults, EveryCallFailedInTurnLeavesTheOldOutputOrTheNewOneWhole) {
  const bool named = std::get<0>(GetParam());
  const Shape& shape = std::get<1>(GetParam());
  const bool removes = shape.newChannels.size() < shape.oldChannels.size();
  int failures = 0;
  for (int k = 1;; ++k) {
    SCOPED_TRACE("call " + std::to_string(k));
    TempDir dir;
    const std::string base = dir / "out";
    makeOldOutput(base, shape.oldChannels);
    testing_support::writeFile(base + ".2.tmpAbCd12", "left by a killed run");
    const std::string oldHeader = readFile(base + ".vqr");
    const std::string oldFirst = readFile(base + ".1");
    const std::string oldSecond = readFile(base + ".2");
    std::string newHeader;
    bool committed = false;
    std::vector<std::string> calls;
    std::string failed;
    {
      failing_calls::FailCall fail(k, named);
      committed = writeNew(base, shape.newChannels, newHeader);
      calls = failing_calls::log().calls;
      failed = failing_calls::log().failed;
    }
    if (failed.empty()) {  // k is past the last call: the write as it runs
      EXPECT_TRUE(committed);
      EXPECT_EQ(readFile(base + ".vqr"), newHeader);
      EXPECT_EQ(readFile(base + ".1").size(), 16u);
      EXPECT_EQ(fileExists(base + ".2"), !removes);
      EXPECT_TRUE(stagedFiles(dir.path()).empty());
      const bool madeUnnamed =
          std::find(calls.begin(), calls.end(), "createUnnamed") != calls.end();
      EXPECT_EQ(madeUnnamed, !named);
      break;
    }
    ++failures;
    SCOPED_TRACE("failed: " + failed);
    // The new output is in place once its header is renamed and checked to be the file
    // that this run made.
    const auto failedAt = calls.begin() + (k - 1);
    const auto headerRename = std::find_if(calls.begin(), failedAt, [](const std::string& call) {
      return call.rfind("renameAt ", 0) == 0 && call.size() > 8 &&
             call.compare(call.size() - 8, 8, " out.vqr") == 0;
    });
    const bool headerRenamed = headerRename != failedAt && headerRename + 1 != failedAt;
    // Calls whose failure the write gets over: a second look at the lock (it is taken
    // again), the listing or a removal of leftovers (a later run removes them), the
    // reservation of room, and the removals after the new header is in place.
    const bool overcome = headerRenamed || failed == "statusAt out.vqr.lock" ||
                          failed == "listDirectory" || failed == "unlinkAt out.2.tmpAbCd12" ||
                          failed == "reserve";
    if (committed || headerRenamed) {
      EXPECT_TRUE(overcome) << testing::PrintToString(calls);
      // Once the header is in place only the directory's sync is a failed commit.
      EXPECT_EQ(committed, !failing_calls::failedIs("syncDirectoryAt"));
      EXPECT_EQ(readFile(base + ".vqr"), newHeader);
      EXPECT_EQ(readFile(base + ".1").size(), 16u);
      if (!removes) {
        EXPECT_EQ(readFile(base + ".2").size(), 16u);
      } else if (failed != "unlinkAt out.2" && failed != "statusAt out.2") {
        EXPECT_FALSE(fileExists(base + ".2"));
      }
    } else {
      EXPECT_EQ(readFile(base + ".vqr"), oldHeader);
      EXPECT_EQ(readFile(base + ".1"), oldFirst);
      EXPECT_EQ(readFile(base + ".2"), oldSecond);
      EXPECT_EQ(fileExists(base + ".1"), removes);
    }
    // What a failure may leave: the killed run's leftover where the clean-up did not come
    // so far, the file whose check or removal failed, or a named file whose identity could
    // not be had (a temporary, or the lock it made).
    std::vector<std::string> left = stagedFiles(dir.path());
    left.erase(std::remove(left.begin(), left.end(), "out.2.tmpAbCd12"), left.end());
    left.erase(std::remove(left.begin(), left.end(), nameIn(failed)), left.end());
    if (failed == "fileStatus" && left.size() == 1) left.clear();
    EXPECT_TRUE(left.empty()) << left.front() << " of " << calls.size() << " calls";
    // The next run cleans up and commits.
    std::string again;
    EXPECT_TRUE(writeNew(base, shape.newChannels, again));
    EXPECT_TRUE(stagedFiles(dir.path()).empty());
  }
  EXPECT_GT(failures, 30);
}

INSTANTIATE_TEST_SUITE_P(Temporaries, StagedWriteFaults,
                         testing::Combine(testing::Bool(), testing::ValuesIn(shapes)),
                         [](const testing::TestParamInfo<std::tuple<bool, Shape>>& info) {
                           return std::string(std::get<0>(info.param) ? "Named" : "Unnamed") +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
