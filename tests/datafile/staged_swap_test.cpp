// Rounds of a staged write while another process replaces every temporary file it sees
// in the output's directory with a symlink to a file outside it, as anyone who may write
// the directory can. The write must never reach the link's target, whatever it does
// with its commit, and an output it commits holds its own samples in regular files.
// With unnamed temporaries and with named ones; where the test runs as root, also with
// the swapper as nobody in a directory that nobody owns (mode 0755, not sticky: the
// kernel's protected_symlinks would hide the fault in a sticky one) and the target a
// file that only root may read.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "datafile/staged_output.h"
#include "datafile/vqr.h"
#include "support/case_names.h"
#include "support/failing_calls.h"
#include "support/nobody.h"
#include "support/test_support.h"

namespace {

using testing_support::case_printing::operator<<;

namespace fs = std::filesystem;
using testing_support::nobody;
using testing_support::readFile;
using testing_support::TempDir;

constexpr int rounds = 20;
const std::string secret = "only root may read or write this\n";

// One pass over dir: every name with ".tmp" in it becomes a symlink to target (made
// under another name and renamed over it, so that the name is never missing).
void swapOnce(const std::string& dir, const std::string& target) {
  DIR* entries = ::opendir(dir.c_str());
  if (entries == nullptr) return;
  while (const dirent* entry = ::readdir(entries)) {
    if (std::strstr(entry->d_name, ".tmp") == nullptr) continue;
    const std::string link = dir + "/swap" + std::to_string(::getpid());
    if (::symlink(target.c_str(), link.c_str()) == 0 &&
        ::rename(link.c_str(), (dir + "/" + entry->d_name).c_str()) != 0)
      ::unlink(link.c_str());
  }
  ::closedir(entries);
}

// A swapping process, as user (0: this one), until it is killed.
pid_t startSwapper(const std::string& dir, const std::string& target, uid_t user) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (user != 0 && !testing_support::becomeUser(user)) ::_exit(2);
  for (;;) swapOnce(dir, target);
}

// One staged write of a channel of many samples, in blocks; true when it committed.
bool stagedWrite(const std::string& base) {
  StagedOutput staged(base);
  if (!staged.prepare(1)) return false;
  vqr output;
  output.create(base);
  constexpr int block = 1 << 14;
  constexpr int blocks = 64;
  output.Sampling(DT::time(DT::usPerSecond)).Length(block * blocks);
  const struct DropChannels {
    vqr& file;
    ~DropChannels() { file.clear_chans(); }
  } drop{output};
  chan* target = output.add(1, vqr_code::f4, 0);
  if (target == nullptr ||
      staged.stage(*target, std::uint64_t{block} * blocks * 4) != StagedOutput::Staging::ready)
    return false;
  const std::vector<double> samples(block, 2.5);
  for (int i = 0; i < blocks; ++i)
    if (target->write(block, samples.data()) != vqr_status::ok) return false;
  return staged.finish(*target) && staged.commit(output);
}

void expectOwnOutput(const std::string& base) {
  struct stat st;
  ASSERT_EQ(::lstat((base + ".1").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_size, (1 << 14) * 64 * 4);
  ASSERT_EQ(::lstat((base + ".vqr").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

struct Swapper {
  const char* label;
  bool named;     // named temporaries: no unnamed files on this "file system"
  bool asNobody;  // the swapper as nobody, in a directory of nobody's
};

class SwappedTemporaries : public testing::TestWithParam<Swapper> {};

TEST_P(SwappedTemporaries, NeverWriteThroughTheLink) {
  const Swapper& s = GetParam();
  if (s.asNobody && ::geteuid() != 0) GTEST_SKIP() << "needs root to run the swapper as nobody";
  TempDir top;
  const std::string target = top / "secret";
  testing_support::writeFile(target, secret);
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  const std::string shared = top / "shared";
  fs::create_directory(shared);
  if (s.asNobody) {
    ASSERT_EQ(::chmod(top.path().c_str(), 0755), 0);
    ASSERT_EQ(::chown(shared.c_str(), nobody, nobody), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0755), 0);
    // A swapper that cannot enter the directory would swap nothing, and the test prove
    // nothing (a temporary directory below one closed to others).
    const std::string unreachable = testing_support::unreachableBy(nobody, {shared});
    if (!unreachable.empty()) GTEST_SKIP() << unreachable;
  }
  const failing_calls::FailCall none(1 << 30, s.named);
  int committed = 0;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const pid_t swapper = startSwapper(shared, target, s.asNobody ? nobody : 0);
    ASSERT_GT(swapper, 0);
    const bool done = stagedWrite(shared + "/out");
    ::kill(swapper, SIGKILL);
    ::waitpid(swapper, nullptr, 0);
    ASSERT_EQ(readFile(target), secret);
    if (done) {
      ++committed;
      expectOwnOutput(shared + "/out");
    }
  }
  // Not every round may be refused: a write that no swap reached commits.
  RecordProperty("committed", committed);
}

INSTANTIATE_TEST_SUITE_P(Rounds, SwappedTemporaries,
                         testing::Values(Swapper{"Unnamed", false, false},
                                         Swapper{"Named", true, false},
                                         Swapper{"UnnamedAsNobody", false, true},
                                         Swapper{"NamedAsNobody", true, true}),
                         testing_support::namedBy(&Swapper::label));

}  // namespace
