// A whole staged write (prepare with its lock and clean-up, staging, finishing, the commit
// and the end) with each of its system calls failed in turn, over an older output, with a
// leftover of a killed run beside it: channels 1 and 2 replaced by channel 1 (an old
// sample file to remove; the killed run's lock left too), and channel 2 replaced by
// channels 1 and 2 (a new sample file with nothing to park, then one with an old file to
// park, which is a symlink to a file outside the output), and channels 1 and 2 replaced
// by channel 1 linked from another recording beside it (its file given the new name as a
// second one, never touched itself); once with unnamed temporary files and once with
// named ones (a file system without unnamed files). A failure before
// the new header's rename leaves the old output exactly as it was, byte for byte; one
// after it leaves the new output whole; no temporary file or lock is left, but for the
// one whose removal or check was the call that failed, and a run after it leaves none.
// The same write is also ended (as a SIGKILL would end it) just before each of its calls:
// then the old output stays whole, or the new one is whole (without the old sample file it
// lacks), or, killed inside the commit's renames, there is no header; the next run cleans
// up and commits. So too where every call from one on fails (the undo and the clean-up
// with it). A symlink's target is never touched.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "datafile/staged_output.h"
#include "datafile/vqr.h"
#include "support/case_names.h"
#include "support/failing_calls.h"
#include "support/test_support.h"

namespace {

using testing_support::case_printing::operator<<;

using testing_support::fileExists;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::temporariesIn;

const std::vector<double> newSamples = {7, 8, 9, 10};

struct Shape {
  const char* name;
  std::vector<int> oldChannels;
  std::vector<int> newChannels;
  bool staleLock;     // a killed run's lock file beside the output, held by nobody
  bool linkedSecond;  // base.2 a symlink to elsewhere.2
  bool linkedFirst;   // the new channel 1 the sample file of the recording "src", linked
};

const Shape shapes[] = {{"OneOfTwo", {1, 2}, {1}, true, false, false},
                        {"TwoOverTheSecond", {2}, {1, 2}, false, true, false},
                        {"LinkedOneOfTwo", {1, 2}, {1}, false, false, true}};

bool isLink(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The older output in dir as "out", its channels of three samples, with what the shape
// leaves beside it; what its files hold, and those of the recording "src".
struct OldOutput {
  std::string header, first, second, sourceHeader, sourceFirst;
};

// The recording "src" in dir whose channel 1 holds the new samples, for linkedFirst.
void makeSource(const TempDir& dir) {
  vqr source;
  source.create(dir / "src");
  ASSERT_NE(source.add(1, vqr_code::f4, 0), nullptr);
  ASSERT_EQ(source.write(1, 4, newSamples.data()), vqr_status::ok);
  ASSERT_TRUE(source.close(vqr_header::text));
}

void makeOldOutput(const TempDir& dir, const Shape& shape, OldOutput& made) {
  const std::string base = dir / "out";
  vqr old;
  old.create(base);
  for (int number : shape.oldChannels) {
    const std::vector<double> samples(3, number);
    ASSERT_NE(old.add(number, vqr_code::f4, 0), nullptr);
    ASSERT_EQ(old.write(number, 3, samples.data()), vqr_status::ok);
  }
  ASSERT_TRUE(old.close(vqr_header::text));
  testing_support::writeFile(base + ".2.tmpAbCd12", "left by a killed run");
  if (shape.staleLock) testing_support::writeFile(base + ".vqr.lock", "");
  if (shape.linkedSecond) {
    std::filesystem::rename(base + ".2", dir / "elsewhere.2");
    std::filesystem::create_symlink("elsewhere.2", base + ".2");
  }
  if (shape.linkedFirst) makeSource(dir);
  made = {readFile(base + ".vqr"), readFile(base + ".1"), readFile(base + ".2"),
          readFile(dir / "src.vqr"), readFile(dir / "src.1")};
}

// What the write must never touch: the symlink's target, and the recording it links from.
void expectOthersUntouched(const TempDir& dir, const Shape& shape, const OldOutput& old) {
  if (shape.linkedSecond) {
    EXPECT_EQ(readFile(dir / "elsewhere.2"), old.second);
  }
  if (shape.linkedFirst) {
    EXPECT_EQ(readFile(dir / "src.vqr"), old.sourceHeader);
    EXPECT_EQ(readFile(dir / "src.1"), old.sourceFirst);
  }
}

// The old output exactly as it was, its symlink still one.
void expectOldOutput(const TempDir& dir, const Shape& shape, const OldOutput& old) {
  const std::string base = dir / "out";
  EXPECT_EQ(readFile(base + ".vqr"), old.header);
  EXPECT_EQ(readFile(base + ".1"), old.first);
  EXPECT_EQ(readFile(base + ".2"), old.second);
  EXPECT_EQ(fileExists(base + ".1"), shape.oldChannels.front() == 1);
  EXPECT_EQ(isLink(base + ".2"), shape.linkedSecond);
}

// The new output whole, without the old sample file it lacks.
void expectNewOutput(const TempDir& dir, const Shape& shape, const std::string& newHeader) {
  const std::string base = dir / "out";
  EXPECT_EQ(readFile(base + ".vqr"), newHeader);
  EXPECT_EQ(readFile(base + ".1").size(), 16u);
  const bool second = shape.newChannels.size() > 1;
  EXPECT_EQ(fileExists(base + ".2"), second);
  if (second) {
    EXPECT_EQ(readFile(base + ".2").size(), 16u);
    EXPECT_FALSE(isLink(base + ".2"));
  }
}

// One staged write of the new output over "out" in dir; true when the commit succeeded.
bool writeNew(const TempDir& dir, const Shape& shape, std::string& newHeader) {
  const std::string base = dir / "out";
  const std::vector<int>& numbers = shape.newChannels;
  ivqr source;
  if (shape.linkedFirst && !source.open(dir / "src")) return false;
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
    if (shape.linkedFirst && number == 1) {
      if (staged.link(*target, *source.Chan(0)) != StagedOutput::Linking::linked) return false;
    } else {
      if (staged.stage(*target, 16) != StagedOutput::Staging::ready) return false;
      if (target->write(4, newSamples.data()) != vqr_status::ok) return false;
    }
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
  int failures = 0;
  for (int k = 1;; ++k) {
    SCOPED_TRACE("call " + std::to_string(k));
    TempDir dir;
    OldOutput old;
    makeOldOutput(dir, shape, old);
    std::string newHeader;
    bool committed = false;
    std::vector<std::string> calls;
    std::string failed;
    {
      failing_calls::FailCall fail(k, named);
      committed = writeNew(dir, shape, newHeader);
      calls = failing_calls::log().calls;
      failed = failing_calls::log().failed;
    }
    expectOthersUntouched(dir, shape, old);
    if (failed.empty()) {  // k is past the last call: the write as it runs
      EXPECT_TRUE(committed);
      expectNewOutput(dir, shape, newHeader);
      EXPECT_EQ(temporariesIn(dir.path()), std::vector<std::string>{});
      const bool madeUnnamed =
          std::find(calls.begin(), calls.end(), "createUnnamed") != calls.end();
      EXPECT_EQ(madeUnnamed, !named);
      // The calls that are met only here are among those failed above.
      EXPECT_NE(std::find(calls.begin(), calls.end(), "nameLimit"), calls.end());
      const bool opensToLink =
          std::find(calls.begin(), calls.end(), "openToLink " + dir / "src.1") != calls.end();
      EXPECT_EQ(opensToLink, shape.linkedFirst);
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
    // The headers are read through the same calls, the old one for the sample files it
    // names: where that read fails the commit does not know them, and the one that the new
    // output lacks stays, named by no header; a failed close after a read loses nothing.
    const auto oldHeaderOpen = std::find(calls.begin(), failedAt + 1, "open " + dir / "out.vqr");
    const bool closeAfterRead = failed == "close" && *(failedAt - 1) == "read";
    const bool oldHeaderUnread = oldHeaderOpen != failedAt + 1 &&
                                 std::find(oldHeaderOpen, failedAt + 1, "close") == failedAt + 1;
    // Calls whose failure the write gets over: a second look at the lock (it is taken
    // again), the listing or a removal of leftovers (a later run removes them), the
    // reservation of room, the old header's permissions (a file system may have none),
    // and the removals after the new header is in place.
    const bool overcome = headerRenamed || oldHeaderUnread || closeAfterRead ||
                          failed == "statusAt out.vqr.lock" || failed == "listDirectory" ||
                          failed == "unlinkAt out.2.tmpAbCd12" || failed == "reserve" ||
                          failed == "changeMode";
    if (committed || headerRenamed) {
      EXPECT_TRUE(overcome) << testing::PrintToString(calls);
      // Once the header is in place only the directory's sync is a failed commit.
      EXPECT_EQ(committed, !failing_calls::failedIs("syncDirectoryAt"));
      // The old sample file that the new output lacks was parked before the header's
      // rename: whatever fails after it, that name is gone.
      if (oldHeaderUnread && shape.newChannels.size() < shape.oldChannels.size()) {
        EXPECT_EQ(readFile(dir / "out.vqr"), newHeader);
        EXPECT_EQ(readFile(dir / "out.1").size(), 16u);
        EXPECT_EQ(readFile(dir / "out.2"), old.second);
      } else {
        expectNewOutput(dir, shape, newHeader);
      }
    } else {
      expectOldOutput(dir, shape, old);
    }
    // What a failure may leave: the killed run's leftover and lock where the clean-up did
    // not come so far, the file whose check or removal failed, or a named file whose
    // identity could not be had (a temporary, or the lock it made).
    std::vector<std::string> left = temporariesIn(dir.path());
    for (const std::string& kept : {std::string("out.2.tmpAbCd12"), nameIn(failed),
                                    std::string(shape.staleLock ? "out.vqr.lock" : "")})
      left.erase(std::remove(left.begin(), left.end(), kept), left.end());
    if (failed == "fileStatus" && left.size() == 1) left.clear();
    EXPECT_TRUE(left.empty()) << left.front() << " of " << calls.size() << " calls";
    // The next run cleans up and commits.
    std::string again;
    EXPECT_TRUE(writeNew(dir, shape, again));
    EXPECT_EQ(temporariesIn(dir.path()), std::vector<std::string>{});
  }
  EXPECT_GT(failures, 30);
}

// The new output's header, as a run elsewhere writes it (it names no directory).
std::string newHeaderOf(const Shape& shape) {
  const TempDir scratch;
  if (shape.linkedFirst) makeSource(scratch);
  std::string text;
  EXPECT_TRUE(writeNew(scratch, shape, text));
  return text;
}

// The old output as it was, the new one whole, or no header; then the next run removes
// whatever was left and commits.
void expectOneOfTheEnds(const TempDir& dir, const Shape& shape, const OldOutput& old,
                        const std::string& newHeader, int& headerless) {
  const std::string base = dir / "out";
  expectOthersUntouched(dir, shape, old);
  const std::string header = readFile(base + ".vqr");
  if (!fileExists(base + ".vqr")) {
    ++headerless;
  } else if (header == old.header) {
    expectOldOutput(dir, shape, old);
  } else {
    expectNewOutput(dir, shape, newHeader);
  }
  std::string again;
  ASSERT_TRUE(writeNew(dir, shape, again));
  EXPECT_EQ(temporariesIn(dir.path()), std::vector<std::string>{});
}

TEST_P(StagedWriteFaults, AKillBeforeEveryCallLeavesTheOldOutputTheNewOneOrNoHeader) {
  const bool named = std::get<0>(GetParam());
  const Shape& shape = std::get<1>(GetParam());
  const std::string newHeader = newHeaderOf(shape);
  int kills = 0, headerless = 0;
  for (int k = 1;; ++k) {
    SCOPED_TRACE("killed before call " + std::to_string(k));
    TempDir dir;
    OldOutput old;
    makeOldOutput(dir, shape, old);
    const int status = failing_calls::exitOfRunKilledBefore(k, named, [&] {
      std::string ignored;
      return writeNew(dir, shape, ignored) ? 0 : 1;
    });
    if (status == 0) break;  // k is past the last call
    ASSERT_EQ(status, failing_calls::killedStatus);
    ++kills;
    expectOneOfTheEnds(dir, shape, old, newHeader, headerless);
  }
  EXPECT_GT(kills, 30);
  EXPECT_GT(headerless, 0);  // the commit's renames were reached
}

// Every call from the k-th on fails, as on a disk that went away: the undo and the
// clean-up fail too, which may leave no header and temporaries, but never a header over
// samples it does not describe.
TEST_P(StagedWriteFaults, EveryCallFromOneOnFailingLeavesTheOldOutputTheNewOneOrNoHeader) {
  const bool named = std::get<0>(GetParam());
  const Shape& shape = std::get<1>(GetParam());
  const std::string newHeader = newHeaderOf(shape);
  int failures = 0, headerless = 0;
  for (int k = 1;; ++k) {
    SCOPED_TRACE("failing from call " + std::to_string(k));
    TempDir dir;
    OldOutput old;
    makeOldOutput(dir, shape, old);
    bool failed = false;
    {
      const failing_calls::FailCall fail(k, named, failing_calls::Fault::failsFromThen);
      std::string ignored;
      writeNew(dir, shape, ignored);
      failed = !failing_calls::log().failed.empty();
    }
    if (!failed) break;  // k is past the last call
    ++failures;
    expectOneOfTheEnds(dir, shape, old, newHeader, headerless);
  }
  EXPECT_GT(failures, 30);
  EXPECT_GT(headerless, 0);  // an undo failed
}

INSTANTIATE_TEST_SUITE_P(Temporaries, StagedWriteFaults,
                         testing::Combine(testing::Bool(), testing::ValuesIn(shapes)),
                         [](const testing::TestParamInfo<std::tuple<bool, Shape>>& info) {
                           return std::string(std::get<0>(info.param) ? "Named" : "Unnamed") +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
