// The progress line of vqr2sec: on a terminal only, on standard error, erased at the end;
// standard output stays as it is.
#include "tool/progress.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <regex>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "vqr2sec_fixture.h"

namespace {

using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;
using namespace vqr2sec_test;

// Return to the line start, twenty blanks, return again. The longest line, "100% written", has 12
// characters, so the blanks cover it whole.
const std::string erase = "\r                    \r";

TEST(ProgressOnATerminal, RewrittenInPlaceAndErased) {
  TempDir dir;
  writeFile(dir / "in.vqr", inputHeader("in", date6, "10s", {{1, "u2", 0, 2, "in.1", "a", "x"}}));
  writeFile(dir / "in.1", rawSamples({32767, 32768}, 2));

  // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test itself. The
  // slave side can be opened only after grantpt and unlockpt.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string terminal = ::ptsname(master);
  const std::string log = dir / "stdout";
  std::vector<std::string> command = testing_support::commandFor(VQR2SEC_PATH);
  command.push_back(dir / "in");
  command.push_back(dir / "out");
  std::vector<char*> argv;
  // argv points into the strings of command, so command must be complete here: a later push_back
  // could move them and leave the pointers dangling.
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only the child opens the slave side. It becomes standard error while standard output goes to
    // a file, so the progress line must depend on standard error being a terminal.
    const int slave = ::open(terminal.c_str(), O_RDWR | O_NOCTTY);
    const int file = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // _exit skips the exit handlers and buffered output copied from the parent. The codes 126
    // (open failed) and 127 (exec failed) show up in the parent's exit status check.
    if (slave < 0 || file < 0) ::_exit(126);
    ::dup2(file, 1);
    ::dup2(slave, 2);
    ::close(slave);
    ::close(master);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  // The terminal is read only after this wait, so what the program writes there must fit the
  // terminal's buffer.
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // What the terminal got; it keeps it after the program has ended.
  ASSERT_EQ(::fcntl(master, F_SETFL, O_NONBLOCK), 0);
  const std::string err = testing_support::readAll(master);
  ::close(master);

  // One or more percents, each over the one before, then the line erased.
  EXPECT_TRUE(std::regex_match(err, std::regex("(\r[ 0-9]{3}% written)+\r {20}\r"))) << err;
  EXPECT_EQ(readFile(log), fullOutput({dir / "in",
                                       "10s",
                                       2,
                                       {1},
                                       "01.01.2000 00:00:00.000",
                                       "01.01.2000 00:00:10.000",
                                       dir / "out"}));
}

TEST(ProgressLine, PercentThenErased) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::atomic<long long> written{50};
  {
    // The line writes to the pipe although that is no terminal: the class takes the descriptor as
    // given.
    ProgressLine line(fds[1]);
    // 50 of 200 samples are written, which gives the 25% expected below.
    line.writing(200, written);
    line.done();
    line.done();  // once only
  }
  ::close(fds[1]);
  // Holds one erasure only, so neither the second done() nor the destructor may write another. The
  // write end is closed first, or the read would not reach its end.
  EXPECT_EQ(testing_support::readAll(fds[0]), "\r 25% written" + erase);
  ::close(fds[0]);
}

TEST(ProgressLine, NothingForAnEmptyOutput) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::atomic<long long> written{0};
  {
    ProgressLine line(fds[1]);
    // A total of 0 has no percentage. Without a line shown there is nothing to erase either, so
    // the destructor must stay silent too.
    line.writing(0, written);
  }
  ::close(fds[1]);
  EXPECT_EQ(testing_support::readAll(fds[0]), "");
  ::close(fds[0]);
}

}  // namespace
