// The limit on open files named as what it is. Run under a lowered RLIMIT_NOFILE, vqrcp,
// vqrcat, vqredit and vqrdump say "too many open files" where an open fails with EMFILE,
// never that a name is wrong or a file unreadable, and leave every file as it was. And
// vqrdump holds open only the channels it is reading at once: 2,000 channels read under
// the default limit of 1,024 open files in every mode that reads samples, as vqr2sec
// converts them there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/recordings.h"
#include "support/sanitized.h"
#include "support/test_support.h"

namespace {

using testing_support::case_printing::operator<<;

using testing_support::readFile;
using testing_support::RunResult;
using testing_support::TempDir;

// Runs program with args in workdir, in a child that may have at most files open files
// (setrlimit, then exec): standard input /dev/null, output and error captured.
RunResult runWithOpenFiles(rlim_t files, const std::string& program,
                           const std::vector<std::string>& args, const std::string& workdir) {
  const TempDir scratch;
  const std::string outPath = scratch / "stdout", errPath = scratch / "stderr";
  std::vector<std::string> words = testing_support::commandFor(program);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  RunResult result;
  const pid_t pid = ::fork();
  if (pid < 0) return result;
  if (pid == 0) {
    // Only what exec needs, and no descriptor of the test's beyond the three.
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
        ::dup2(err, 2) < 0 || ::chdir(workdir.c_str()) != 0)
      ::_exit(126);
    for (int fd = 3; fd < 4096; ++fd) ::close(fd);
    const struct rlimit limit = {files, files};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return result;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = readFile(outPath);
  result.err = readFile(errPath);
  return result;
}

// a (channels 1 to 3) and b, which follows it, in dir.
void writeRecordings(const TempDir& dir) {
  for (const char* base : {"a", "b"}) {
    recordings::Recording r;
    r.start = base[0] == 'a' ? "1 jan 2024 0:0:0" : "1 jan 2024 0:0:3";
    r.samplingUs = 1000000;
    for (int n = 1; n <= 3; ++n)
      r.channels.push_back(recordings::channel(n, vqr_code::f4, 0, {1, 2, 3}, "c"));
    ASSERT_TRUE(recordings::write(dir / base, r));
  }
}

struct LimitCase {
  const char* label;
  const char* program;
  std::vector<std::string> args;
  rlim_t files;        // the limit, the standard streams among them
  std::string prefix;  // how the one line on standard error starts
};

class UnderAnOpenFileLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(UnderAnOpenFileLimit, SaysTooManyOpenFiles) {
#ifdef VQR_TEST_SANITIZED
  GTEST_SKIP() << "a sanitizer's runtime needs descriptors of its own to check a call (its "
                  "checks then fail where the program would not)";
#endif
  const LimitCase& c = GetParam();
  TempDir dir;
  writeRecordings(dir);
  const auto before = recordings::snapshot(dir);
  const RunResult run = runWithOpenFiles(c.files, c.program, c.args, dir.path());
  EXPECT_EQ(run.exitCode, 1) << run.err;
  const std::string tail = ": too many open files\n";
  EXPECT_EQ(run.err.compare(0, c.prefix.size(), c.prefix), 0) << run.err;
  ASSERT_GE(run.err.size(), tail.size()) << run.err;
  EXPECT_EQ(run.err.substr(run.err.size() - tail.size()), tail) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;  // one line
  EXPECT_EQ(recordings::snapshot(dir), before);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, UnderAnOpenFileLimit,
    // The dynamic loader needs one file free to start a program, so a program always
    // opens its first file; the limits lie past that, at each of the files that follow.
    ::testing::Values(
        LimitCase{"vqrdump_plot",
                  VQRDUMP_PATH,
                  {"--plot", "a.svg", "a"},
                  4,
                  "vqrdump: a.svg: too many open files"},
        LimitCase{"vqrcp_output", VQRCP_PATH, {"a", "out"}, 4, "vqrcp: out.vqr: too"},
        LimitCase{"vqrcp_input", VQRCP_PATH, {"a", "out"}, 5, "vqrcp: a: channel 1: too"},
        LimitCase{"vqrcp_channels", VQRCP_PATH, {"a", "out"}, 6, "vqrcp: "},
        LimitCase{"vqrcp_move", VQRCP_PATH, {"--move", "a", "out"}, 4, "vqrcp: out.vqr: too"},
        LimitCase{
            "vqrcp_move_output", VQRCP_PATH, {"--move", "a", "out"}, 5, "vqrcp: out.vqr: too"},
        LimitCase{"vqrcat_output", VQRCAT_PATH, {"a", "b", "out"}, 4, "vqrcat: out.vqr: too"},
        LimitCase{"vqrcat_input", VQRCAT_PATH, {"a", "b", "out"}, 5, "vqrcat: a: channel 1: too"},
        LimitCase{"vqrcat_channel", VQRCAT_PATH, {"a", "b", "out"}, 6, "vqrcat: out.1: too"},
        LimitCase{"vqredit_lock", VQREDIT_PATH, {"--site", "x", "a"}, 4, "vqredit: a.vqr: too"},
        LimitCase{"vqredit_header", VQREDIT_PATH, {"--site", "x", "a"}, 5, "vqredit: a.vqr: too"}),
    testing_support::namedBy(&LimitCase::label));

// 2,000 channels of three samples each.
void writeManyChannels(const std::string& base) {
  recordings::Recording r;
  for (int n = 1; n <= 2000; ++n)
    r.channels.push_back(recordings::channel(n, vqr_code::u2, 0, {1, 2, 3}, ""));
  ASSERT_TRUE(recordings::write(base, r));
}

struct ModeCase {
  const char* label;
  std::vector<std::string> args;
};

class ManyChannels : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ManyChannels, ReadUnderTheDefaultLimit) {
  TempDir dir;
  writeManyChannels(dir / "many");
  const RunResult run = runWithOpenFiles(1024, VQRDUMP_PATH, GetParam().args, dir.path());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(Modes, ManyChannels,
                         ::testing::Values(ModeCase{"describe", {"many"}},
                                           ModeCase{"stats", {"--stats", "many"}},
                                           ModeCase{"csv", {"--csv", "many"}},
                                           ModeCase{"gaps", {"--gaps", "many"}},
                                           ModeCase{"plot", {"--plot", "many.svg", "many"}}),
                         testing_support::namedBy(&ModeCase::label));

// As vqr2sec converts them there.
TEST(ManyChannels, ConvertUnderTheDefaultLimit) {
  TempDir dir;
  writeManyChannels(dir / "many");
  const RunResult run = runWithOpenFiles(1024, VQR2SEC_PATH, {"many", "out"}, dir.path());
  EXPECT_EQ(run.exitCode, 0) << run.err;
}

}  // namespace
