// End-to-end runs of vqr2sec that convert many channels, on as many threads as the test
// may run on and on one CPU: the output's bytes are the plain re-gridding's, and standard
// output, standard error and the exit status are the same either way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "datafile/vqr.h"
#include "support/case_names.h"
#include "support/regrid_model.h"
#include "support/test_support.h"
#include "vqr2sec_fixture.h"

namespace {

using testing_support::case_printing::operator<<;

using testing_support::fileExists;
using testing_support::readFile;
using testing_support::RunResult;
using testing_support::TempDir;
using namespace vqr2sec_test;

constexpr long long second = 1000000;
const DT::date start(std::string("1 jan 2000 0:0:0"));

// One input channel: code, stored stretch and calibration.
struct Layout {
  int code;
  int offset;
  int stored;
  double scale;
  double base;
};

double valueAt(int number, int i) {
  if ((i + number) % 53 == 7) return UNDEF::Undef;  // an undefined sample now and then
  return std::sin(i * 0.01 + number) * 100.0 + number;
}

// Writes base with one channel per layout (numbers 1, 2, ...), each sample file closed
// once written so that thousands of channels need few open files.
void writeInput(const std::string& base, long long sampling, const std::vector<Layout>& layouts) {
  vqr out;
  out.create(base);
  out.Date(start).Sampling(DT::time(sampling));
  for (std::size_t k = 0; k < layouts.size(); ++k) {
    const Layout& l = layouts[k];
    const int number = static_cast<int>(k) + 1;
    chan* c = out.add(number, l.code, l.offset);
    ASSERT_NE(c, nullptr);
    c->Name("ch" + std::to_string(number)).Unit("u").Scale(l.scale).Base(l.base);
    std::vector<double> values;
    for (int i = 0; i < l.stored; ++i) values.push_back(valueAt(number, l.offset + i));
    if (l.stored > 0) {
      ASSERT_EQ(out.write(number, l.stored, values.data()), vqr_status::ok);
    }
    c->closeFile();
  }
  ASSERT_TRUE(out.close(vqr_header::text));
}

// The plain re-gridding of every channel of base: the whole input grid read into memory
// through the library, every output second undefined, then each grid sample put at its
// whole second, in order; stored as plain floats by the library's own conversion.
std::vector<std::string> plainOutputs(const std::string& base, const std::string& dir) {
  ivqr in(base);
  EXPECT_EQ(in.Status(), vqr_status::ok);
  int outLength = 0;
  EXPECT_TRUE(vqr_grid::oneSecondLength(in.Length(), in.Sampling(), outLength));
  const chan plain(dir + "/plain", 1, vqr_code::f4, 0, vqr_mode::create);
  std::vector<double> grid(static_cast<std::size_t>(in.Length()));
  std::vector<std::string> files;
  for (int k = 0; k < in.Channels(); ++k) {
    EXPECT_LE(in.Chan(k)->read<double>(in.Length(), grid.data(), 0), vqr_status::ok);
    in.Chan(k)->closeFile();
    const std::vector<double> out =
        regrid_model::oneSecond(grid, static_cast<long long>(in.Sampling()), outLength,
                                static_cast<double>(UNDEF::undef()));
    std::string bytes(out.size() * 4, '\0');
    EXPECT_TRUE(plain.encode(outLength, out.data(), reinterpret_cast<unsigned char*>(&bytes[0])));
    files.push_back(bytes);
  }
  return files;
}

// Runs vqr2sec on the first CPU of the test's affinity mask when oneCpu is set (the child
// inherits the mask), or as it is.
RunResult runOn(bool oneCpu, const std::vector<std::string>& args) {
  if (!oneCpu) return runTool(args);
  const testing_support::FirstCpuOnly one;
  EXPECT_TRUE(one.ok());
  return runTool(args);
}

struct ParallelCase {
  const char* label;
  long long sampling;
  int length;  // of the input grid
};

class ManyChannels : public ::testing::TestWithParam<ParallelCase> {};

TEST_P(ManyChannels, PlainRegriddingBytesOnAnyNumberOfThreads) {
  const ParallelCase& c = GetParam();
  TempDir dir;
  // Every code, calibrated and plain, stretches at the start, the end, inside and none.
  std::vector<Layout> layouts;
  for (int k = 0; k < 24; ++k) {
    const int code = k % 4;
    const int from = (k / 4) % 3 == 0 ? 0 : c.length / (2 + k % 5);
    const int to = k % 6 == 5 ? from : c.length - (k % 3) * (c.length / 7);
    const double scale = code == vqr_code::f4 && k % 8 == 3 ? 1.0 : 0.01 * (1 + k % 3);
    layouts.push_back({code, from, std::max(0, to - from), scale, k % 2 ? 5.0 : 0.0});
  }
  writeInput(dir / "in", c.sampling, layouts);
  const std::vector<std::string> expected = plainOutputs(dir / "in", dir.path());

  const RunResult all = runOn(false, {dir / "in", dir / "all"});
  ASSERT_EQ(all.exitCode, 0) << all.err;
  EXPECT_EQ(all.err, "");
  for (std::size_t k = 0; k < expected.size(); ++k)
    EXPECT_TRUE(readFile(dir / ("all." + std::to_string(k + 1))) == expected[k])
        << "channel " << k + 1;

  const RunResult one = runOn(true, {dir / "in", dir / "one"});
  EXPECT_EQ(one.exitCode, 0);
  EXPECT_EQ(one.err, "");
  std::string allOut = all.out, oneOut = one.out;
  // The output's name is the only difference of the two runs' standard output.
  for (std::string* text : {&allOut, &oneOut}) {
    const std::size_t at = text->find("Output VQR file -> ");
    ASSERT_NE(at, std::string::npos);
    text->erase(at, text->find('\n', at) - at);
  }
  EXPECT_EQ(allOut, oneOut);
  std::string header = readFile(dir / "all.vqr");
  for (std::size_t at = header.find("all"); at != std::string::npos; at = header.find("all", at))
    header.replace(at, 3, "one");
  EXPECT_EQ(readFile(dir / "one.vqr"), header);
  for (std::size_t k = 0; k < expected.size(); ++k)
    EXPECT_TRUE(readFile(dir / ("one." + std::to_string(k + 1))) == expected[k])
        << "channel " << k + 1;
}

INSTANTIATE_TEST_SUITE_P(Samplings, ManyChannels,
                         ::testing::Values(ParallelCase{"TenSeconds", 10 * second, 30000},
                                           ParallelCase{"TwoAndAHalf", 2500000, 50001},
                                           ParallelCase{"OneSecond", second, 300000},
                                           ParallelCase{"HalfSecond", 500000, 400003},
                                           ParallelCase{"Odd", 1234567, 70001},
                                           ParallelCase{"Microseconds", 333, 300001}),
                         testing_support::namedBy(&ParallelCase::label));

TEST(OpenFiles, TwoThousandChannelsUnderALimitOf1024) {
  TempDir dir;
  constexpr int channels = 2000;
  std::vector<Layout> layouts;
  for (int k = 0; k < channels; ++k) layouts.push_back({k % 4, k % 3, 3, 0.5, 0.0});
  writeInput(dir / "in", 10 * second, layouts);

  const RunResult result =
      testing_support::runUnderLimit("-n 1024", VQR2SEC_PATH, {dir / "in", dir / "out"});

  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  std::vector<int> numbers;
  for (int k = 1; k <= channels; ++k) numbers.push_back(k);
  EXPECT_NE(result.out.find(readingLines(numbers) + "50% ..........\n"), std::string::npos);
  ivqr out(dir / "out");
  ASSERT_EQ(out.Status(), vqr_status::ok);
  ASSERT_EQ(out.Channels(), channels);
  ASSERT_EQ(out.Length(), 41);  // grid indices up to 4, at 10 s
  for (int k : {0, 1, 2, 999, 1998, 1999}) {
    std::vector<double> values(41);
    ASSERT_EQ(out.read(k + 1, 41, values.data(), 0), vqr_status::ok);
    for (int at = 0; at <= 40; ++at) {
      const int index = at / 10;
      const bool stored = at % 10 == 0 && index >= k % 3 && index < k % 3 + 3 &&
                          valueAt(k + 1, index) != UNDEF::Undef;
      EXPECT_EQ(values[static_cast<std::size_t>(at)] != UNDEF::Undef, stored) << k << " " << at;
    }
  }
}

// A channel whose read cannot succeed fails where a run reading the channels in order
// fails at its read: a "txt" channel that stores samples (its code is known from the
// header) exactly as a sample file that is too short. Standard output ends with the
// "Reading channel" lines of the channels before it, and nothing is committed.
struct UnreadableChannel {
  const char* name;
  std::function<void(const std::string& base)> spoil;  // spoils channel 2 of base
};

class ChannelReadFailure : public ::testing::TestWithParam<UnreadableChannel> {};

TEST_P(ChannelReadFailure, EndsAtThatChannelsLine) {
  TempDir dir;
  writeInput(dir / "in", 10 * second,
             {{vqr_code::u2, 0, 4, 1, 0}, {vqr_code::f4, 0, 4, 1, 0}, {vqr_code::u3, 0, 4, 1, 0}});
  GetParam().spoil(dir / "in");

  const RunResult result = runTool({dir / "in", dir / "out"});

  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "Data reading error\n");
  EXPECT_EQ(result.out, summaryLines({dir / "in",
                                      "10s",
                                      4,
                                      {1, 2, 3},
                                      "01.01.2000 00:00:00.000",
                                      "01.01.2000 00:00:30.000",
                                      dir / "out"}) +
                            readingLines({1}));
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("out", 0) == 0) left.push_back(name);
  }
  EXPECT_EQ(left, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Channels, ChannelReadFailure,
    ::testing::Values(UnreadableChannel{"TxtCode",
                                        [](const std::string& base) {
                                          std::string header = readFile(base + ".vqr");
                                          const std::size_t code = header.find("code{f4}");
                                          ASSERT_NE(code, std::string::npos);
                                          header.replace(code, 8, "code{txt}");
                                          testing_support::writeFile(base + ".vqr", header);
                                        }},
                      UnreadableChannel{"SampleFileTooShort",
                                        [](const std::string& base) {
                                          std::filesystem::resize_file(base + ".2", 15);
                                        }}),
    testing_support::namedBy(&UnreadableChannel::name));

// A closed standard output does not end the run: the output is written and committed,
// and the exit status says so.
TEST(ClosedStandardOutput, OutputCommitted) {
  TempDir dir;
  writeInput(dir / "in", 10 * second, {{vqr_code::u2, 0, 50, 1, 0}, {vqr_code::f4, 0, 50, 1, 0}});
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);  // nobody reads: every write to the pipe fails
  std::vector<std::string> command = testing_support::commandFor(VQR2SEC_PATH);
  command.push_back(dir / "in");
  command.push_back(dir / "out");
  const std::string out = dir / "out";
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 1);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    ::signal(SIGPIPE, SIG_DFL);  // as a shell starts it
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ivqr output(out);
  ASSERT_EQ(output.Status(), vqr_status::ok);
  EXPECT_EQ(output.Channels(), 2);
  EXPECT_EQ(output.Length(), 491);
}

}  // namespace
