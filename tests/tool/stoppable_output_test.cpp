// The program's standard streams: a write waits for a full pipe only until a stop is
// asked for; then what the pipe takes without waiting still goes out and the rest is
// dropped. A pipe that nobody reads any more fails the stream and never holds it.
#include "tool/stoppable_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "support/test_support.h"

namespace {

class StoppableOutputTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0); }
  void TearDown() override {
    for (int fd : fds)
      if (fd >= 0) ::close(fd);
  }
  // Fills the pipe to the last byte.
  void fill() {
    const int flags = ::fcntl(fds[1], F_GETFL);
    ASSERT_EQ(::fcntl(fds[1], F_SETFL, flags | O_NONBLOCK), 0);
    while (::write(fds[1], "x", 1) == 1) {
    }
    ASSERT_EQ(::fcntl(fds[1], F_SETFL, flags), 0);
  }
  int fds[2] = {-1, -1};
  std::atomic<int> stop{0};
};

TEST_F(StoppableOutputTest, WrittenWholeWhenNothingWaits) {
  {
    StoppableOutput out(fds[1], stop);
    out << "line one\n" << std::string(10000, 'a') << "\nend" << std::flush;
    EXPECT_TRUE(out.good());
    out << "\n";
  }
  ::close(fds[1]);
  fds[1] = -1;
  EXPECT_EQ(testing_support::readAll(fds[0]), "line one\n" + std::string(10000, 'a') + "\nend\n");
}

// A stop asked for while the write waits on a full pipe ends the wait. Were it to wait
// on, the pipe is emptied after a generous timeout, and the test fails.
TEST_F(StoppableOutputTest, StopEndsTheWaitOnAFullPipe) {
  fill();
  StoppableOutput out(fds[1], stop);
  auto writing =
      std::async(std::launch::async, [&out] { return bool(out << "waits" << std::flush); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  stop = SIGTERM;
  if (writing.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the write waited on";
    char block[4096];
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    while (::read(fds[0], block, sizeof block) > 0) {
    }
  }
  EXPECT_FALSE(writing.get());
  out << "dropped" << std::flush;  // and everything after it, at once
}

// Once stopping, what the pipe can take goes out: the lines printed before the stop.
TEST_F(StoppableOutputTest, AfterTheStopWhatFitsStillGoesOut) {
  stop = SIGINT;
  {
    StoppableOutput out(fds[1], stop);
    out << "summary\n";
  }
  ::close(fds[1]);
  fds[1] = -1;
  EXPECT_EQ(testing_support::readAll(fds[0]), "summary\n");
}

TEST_F(StoppableOutputTest, ClosedPipeFailsTheStream) {
  struct sigaction ignore {
  }, before{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &before), 0);
  ::close(fds[0]);
  fds[0] = -1;
  StoppableOutput out(fds[1], stop);
  out << "nobody reads" << std::flush;
  EXPECT_FALSE(out.good());
  ::sigaction(SIGPIPE, &before, nullptr);
}

}  // namespace
