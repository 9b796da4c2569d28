// vqr2sec asked to stop while something it waits on may never come: a FIFO planted as the
// output's lock, an input header that is a FIFO, a sample file swapped for a FIFO after
// the channels were checked, and a standard output into a pipe that nobody empties. Each
// with SIGTERM, SIGINT and SIGHUP: the run ends, either by refusing what it cannot use
// (status 1) or by the signal, and leaves neither staged files nor its lock. The tests
// fail only when a run hangs; the timeout is generous, for a loaded machine.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "fault_support.h"
#include "support/case_names.h"

namespace {

using testing_support::case_printing::operator<<;

using testing_support::TempDir;

constexpr int timeout = 20;  // seconds
constexpr int channels = 400;
constexpr auto settle = std::chrono::milliseconds(300);

// The places where a run could wait for ever.
enum class Blocker { lockFifo, headerFifo, sampleFifo, fullStdout };

struct BlockedCase {
  const char* label;
  Blocker blocker;
  int signal;
};

class BlockedStop : public ::testing::TestWithParam<BlockedCase> {
 protected:
  void SetUp() override {
    // Many channels of a few samples: the channel lines overflow what the pipe of the
    // full-stdout case has left, so that the run waits after the lock is taken.
    std::vector<faults::InputChannel> made(channels, {vqr_code::f4, {1, 2, 3}});
    ASSERT_TRUE(faults::makeInput(in, 10000000, made));
    ASSERT_EQ(::pipe2(outPipe, O_CLOEXEC), 0);
  }
  void TearDown() override {
    for (int fd : outPipe)
      if (fd >= 0) ::close(fd);
  }

  // Fills the pipe up but for one page, which the run's first lines take.
  void fillPipe() {
    const int flags = ::fcntl(outPipe[1], F_GETFL);
    ASSERT_EQ(::fcntl(outPipe[1], F_SETFL, flags | O_NONBLOCK), 0);
    const std::string block(4096, 'x');
    while (::write(outPipe[1], block.data(), block.size()) > 0) {
    }
    ASSERT_EQ(::fcntl(outPipe[1], F_SETFL, flags), 0);
    char page[4096];
    ASSERT_EQ(::read(outPipe[0], page, sizeof page), static_cast<ssize_t>(sizeof page));
  }

  // Starts vqr2sec with standard output into the pipe's writing end.
  pid_t start() {
    std::vector<std::string> words = testing_support::commandFor(VQR2SEC_PATH);
    words.insert(words.end(), {in, out});
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (null < 0 || err < 0) ::_exit(126);
      ::dup2(null, 0);
      ::dup2(outPipe[1], 1);
      ::dup2(err, 2);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(outPipe[1]);
    outPipe[1] = -1;
    return pid;
  }

  // Waits until the run has taken its lock (or ended, or the time is up).
  void awaitLock(pid_t pid) {
    for (int i = 0; i < timeout * 100 && !testing_support::fileExists(out + ".vqr.lock"); ++i) {
      siginfo_t ended{};
      if (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
          ended.si_pid == pid)
        return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // Reads the pipe until the run ends; gives its status as faults::waitWithin does.
  int drainUntilEnd(pid_t pid) {
    std::thread reader([fd = outPipe[0]] { testing_support::readAll(fd); });
    const int status = faults::waitWithin(pid, timeout);
    reader.join();
    return status;
  }

  TempDir dir;
  TempDir errDir;  // apart, so that the run's directory holds only what it made
  const std::string errPath = errDir / "stderr";
  const std::string in = dir / "in";
  const std::string out = dir / "out";
  int outPipe[2] = {-1, -1};
};

TEST_P(BlockedStop, EndsAndLeavesNothing) {
  const BlockedCase& c = GetParam();
  switch (c.blocker) {
    case Blocker::lockFifo:
      ASSERT_EQ(::mkfifo((out + ".vqr.lock").c_str(), 0600), 0);
      break;
    case Blocker::headerFifo:
      ASSERT_EQ(std::rename((in + ".vqr").c_str(), (in + ".saved").c_str()), 0);
      ASSERT_EQ(::mkfifo((in + ".vqr").c_str(), 0600), 0);
      break;
    case Blocker::sampleFifo:
    case Blocker::fullStdout:
      fillPipe();
      break;
  }
  const pid_t pid = start();
  ASSERT_GT(pid, 0);
  const bool waitsOnStdout = c.blocker == Blocker::sampleFifo || c.blocker == Blocker::fullStdout;
  if (waitsOnStdout) awaitLock(pid);
  std::thread reader;
  if (c.blocker == Blocker::sampleFifo) {
    // The run waits on its standard output among the channel lines, after the first
    // channel's check; its sample file becomes a FIFO, and the run is let go on to read it.
    std::this_thread::sleep_for(settle);
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(std::rename(fifo.c_str(), (in + ".1").c_str()), 0);
    reader = std::thread([fd = outPipe[0]] { testing_support::readAll(fd); });
  }
  std::this_thread::sleep_for(settle);
  ::kill(pid, c.signal);
  // Nobody reads a full standard output until the run has ended.
  const int status = waitsOnStdout ? faults::waitWithin(pid, timeout) : drainUntilEnd(pid);
  if (reader.joinable()) reader.join();
  ASSERT_NE(status, -2) << "the run hung";
  // Refused at once, where the run sees what it cannot use before the signal comes.
  const std::string refusal = c.blocker == Blocker::lockFifo ? "Error creating output vqr : " + out
                              : c.blocker == Blocker::headerFifo ? "Can't read file : " + in
                              : c.blocker == Blocker::sampleFifo ? "Data reading error"
                                                                 : "";
  const std::string err = testing_support::readFile(errPath);
  if (status == 1 && !refusal.empty())
    EXPECT_EQ(err, refusal + "\n");
  else
    EXPECT_EQ(status, 128 + c.signal) << err;
  // A FIFO planted as the lock is not the run's own: it stays. Nothing else is left.
  std::vector<std::string> left = testing_support::temporariesIn(dir.path());
  if (c.blocker == Blocker::lockFifo) {
    EXPECT_EQ(left, std::vector<std::string>{"out.vqr.lock"});
    struct stat st;
    EXPECT_TRUE(::lstat((out + ".vqr.lock").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
  } else {
    EXPECT_EQ(left, std::vector<std::string>{});
  }
  EXPECT_FALSE(testing_support::fileExists(out + ".vqr"));
}

std::vector<BlockedCase> allCases() {
  const struct {
    const char* label;
    Blocker blocker;
  } blockers[] = {{"LockFifo", Blocker::lockFifo},
                  {"HeaderFifo", Blocker::headerFifo},
                  {"SampleFifo", Blocker::sampleFifo},
                  {"FullStdout", Blocker::fullStdout}};
  const struct {
    const char* label;
    int signal;
  } signals[] = {{"Term", SIGTERM}, {"Int", SIGINT}, {"Hup", SIGHUP}};
  static std::vector<std::string> labels;
  std::vector<BlockedCase> cases;
  labels.reserve(std::size(blockers) * std::size(signals));
  for (const auto& b : blockers)
    for (const auto& s : signals) {
      labels.push_back(std::string(b.label) + s.label);
      cases.push_back({labels.back().c_str(), b.blocker, s.signal});
    }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Situations, BlockedStop, ::testing::ValuesIn(allCases()),
                         testing_support::namedBy(&BlockedCase::label));

}  // namespace
