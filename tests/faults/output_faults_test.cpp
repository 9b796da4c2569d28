// Faults of the output, in one table: a directory that is missing or is a regular file, a
// header that cannot be put in place, a file-size limit on the sample files (in the stream
// buffer, at the write itself, in a later piece) or on the header, and a full file system.
// Each must be reported on standard error with exit status 1, after exactly the standard
// output of a run that stopped there, and must leave the input as it was and neither an
// output header that would pass for a finished conversion nor any staged file. All of
// them hold for root too.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "fault_support.h"
#include "support/case_names.h"
#include "support/small_file_system.h"
#include "tool/vqr2sec_fixture.h"

namespace {

using testing_support::case_printing::operator<<;

using testing_support::SmallFileSystem;
using testing_support::TempDir;

// Inputs: n samples per channel at sampling; the first channel is "f4", the others "u2".
// The small, medium and large ones give 21, 991 and 399999 output samples per channel
// (one second from 10 s, 10 s and 2 s): the large one does not fit a stream buffer, the
// small ones do, so a failing device is seen both at the write itself and only when the
// data is flushed. Three samples 5 minutes apart give 601 output samples (2404 bytes), and
// three samples 12d 3h 16m 16s (1048576 s) apart give 2097153 (8 MiB), written in pieces.
struct Input {
  long long sampling;  // microseconds
  const char* samplingText;
  int samples;
};
const Input small{10000000, "10s", 3};
const Input medium{10000000, "10s", 100};
const Input large{2000000, "2s", 200000};
const Input fiveMinutes{300000000, "5m", 3};
const Input pieces{1048576000000, "12d 3h 16m 16s", 3};

// How far the run got before the fault: its summary of the input alone, or all of it.
enum class Printed { summary, everything };

struct OutputFault {
  const char* name;
  Input input;
  int channels;
  // Prepares the fault in dir and returns the output base name given to vqr2sec.
  std::function<std::string(const std::string& dir)> prepare;
  long long fileSizeLimit;        // RLIMIT_FSIZE of the run, 0 for none
  const char* message;            // expected on standard error
  bool headerIsDirectory;         // the output header's path is a directory that must stay
  Printed printed;                // standard output, exactly
  long long fileSystemBytes = 0;  // >0: the output goes on a tmpfs of this size
};

std::vector<faults::InputChannel> inputOf(const Input& input, int channels) {
  std::vector<faults::InputChannel> result;
  for (int c = 0; c < channels; ++c) {
    faults::InputChannel channel{c == 0 ? vqr_code::f4 : vqr_code::u2, {}};
    for (int i = 0; i < input.samples; ++i) channel.values.push_back(i % 1000 - 500 + c);
    result.push_back(channel);
  }
  return result;
}

// The standard output of a run on in (made by makeInput from input) that got so far.
std::string printedBy(const OutputFault& fault, const std::string& in, const std::string& out) {
  const DT::date start(std::string("1 jan 2000 0:0:0"));
  vqr2sec_test::Summary summary{
      in,
      fault.input.samplingText,
      fault.input.samples,
      {},
      start.getstr(3),
      (start + DT::time(fault.input.sampling * (fault.input.samples - 1))).getstr(3),
      out};
  for (int c = 1; c <= fault.channels; ++c) summary.numbers.push_back(c);
  return fault.printed == Printed::summary ? vqr2sec_test::summaryLines(summary)
                                           : vqr2sec_test::fullOutput(summary);
}

const char* const writing = "Data writing error";
const char* const header = "Error writing output vqr header";
const char* const creating = "Error creating output vqr";
const char* const room = "Not enough disk space for the output";

// The one line on standard error: the message, and the output's name where it has one.
std::string errorLine(const char* message, const std::string& out) {
  if (message == writing) return std::string(message) + "\n";
  if (message == header) return std::string(message) + " : " + out + ".vqr\n";
  return std::string(message) + " : " + out + "\n";
}

class OutputFaults : public ::testing::TestWithParam<OutputFault> {};

TEST_P(OutputFaults, ReportedWithExit1AndNoHeader) {
  const OutputFault& fault = GetParam();
  TempDir dir;
  const std::string in = dir / "in";
  ASSERT_TRUE(faults::makeInput(in, fault.input.sampling, inputOf(fault.input, fault.channels)));
  std::vector<std::string> inputFiles{in + ".vqr"};
  for (int c = 1; c <= fault.channels; ++c) inputFiles.push_back(in + "." + std::to_string(c));
  const auto before = faults::checksum(inputFiles);
  std::string outDir = dir.path();
  std::unique_ptr<SmallFileSystem> small;
  if (fault.fileSystemBytes > 0) {
    outDir = dir / "small";
    small = std::make_unique<SmallFileSystem>(outDir, fault.fileSystemBytes);
    if (!small->ok()) GTEST_SKIP() << "no tmpfs can be mounted here";
  }
  const std::string out = fault.prepare(outDir);
  ASSERT_FALSE(out.empty()) << "the fault could not be prepared";

  const std::string errPath = dir / "stderr";
  // Standard output through a pipe, which the file-size limit does not reach.
  int outPipe = -1;
  const pid_t pid = faults::startTool({in, out}, errPath, fault.fileSizeLimit, &outPipe);
  ASSERT_GE(pid, 0);
  const std::string printed = testing_support::readAll(outPipe);
  ::close(outPipe);
  const int status = faults::waitFor(pid);
  const std::string err = testing_support::readFile(errPath);

  EXPECT_EQ(status, 1) << err;
  EXPECT_EQ(err, errorLine(fault.message, out));
  EXPECT_EQ(printed, printedBy(fault, in, out));
  if (fault.headerIsDirectory)
    EXPECT_TRUE(faults::isDirectory(out + ".vqr"));
  else
    EXPECT_FALSE(testing_support::fileExists(out + ".vqr"));
  // Nor a half-written header under another name, nor any sample file.
  for (const std::string& d : {dir.path(), outDir}) {
    for (const auto& entry : std::filesystem::directory_iterator(d)) {
      const std::string name = entry.path().filename().string();
      EXPECT_EQ(name.find(".vqr."), std::string::npos) << entry.path();
      if (fault.headerIsDirectory && name == "out.vqr") continue;
      EXPECT_EQ(name.rfind("out", 0), std::string::npos) << entry.path();
    }
  }
  EXPECT_EQ(faults::checksum(inputFiles), before) << "the input was changed";
}

INSTANTIATE_TEST_SUITE_P(Faults, OutputFaults,
                         ::testing::Values(
                             OutputFault{"DirectoryMissing", small, 1,
                                         [](const std::string& d) { return d + "/missing/out"; }, 0,
                                         creating, false, Printed::summary},
                             OutputFault{"DirectoryIsARegularFile", small, 1,
                                         [](const std::string& d) {
                                           testing_support::writeFile(d + "/plain",
                                                                      "not a directory");
                                           return d + "/plain/out";
                                         },
                                         0, creating, false, Printed::summary},
                             // 21 samples, 84 bytes: all of them in the stream's buffer, failing at
                             // its flush.
                             OutputFault{"SamplesBeyondFileSizeLimitBuffered", small, 1,
                                         [](const std::string& d) { return d + "/out"; }, 50,
                                         writing, false, Printed::everything},
                             // 399999 samples: failing at the write itself.
                             OutputFault{"SamplesBeyondFileSizeLimitLarge", large, 1,
                                         [](const std::string& d) { return d + "/out"; }, 1 << 20,
                                         writing, false, Printed::everything},
                             OutputFault{"SamplesBeyondFileSizeLimit", medium, 1,
                                         [](const std::string& d) { return d + "/out"; }, 1000,
                                         writing, false, Printed::everything},
                             // Two sample files of 2404 bytes: cut at half the samples, and at the
                             // last one.
                             OutputFault{"SamplesHalfBeyondFileSizeLimit", fiveMinutes, 2,
                                         [](const std::string& d) { return d + "/out"; }, 1200,
                                         writing, false, Printed::everything},
                             OutputFault{"LastSampleBeyondFileSizeLimit", fiveMinutes, 2,
                                         [](const std::string& d) { return d + "/out"; }, 2403,
                                         writing, false, Printed::everything},
                             // 8 MiB of samples written in pieces: a piece after the first is
                             // refused.
                             OutputFault{"LaterPieceBeyondFileSizeLimit", pieces, 1,
                                         [](const std::string& d) { return d + "/out"; }, 6 << 20,
                                         writing, false, Printed::everything},
                             // 991 samples in a page each: the first sample file fills the file
                             // system, the room for the second cannot be reserved.
                             OutputFault{"SecondSampleFileOnFullFileSystem", medium, 2,
                                         [](const std::string& d) { return d + "/out"; }, 0, room,
                                         false, Printed::everything, 4096},
                             // Both sample files fit, the header does not.
                             OutputFault{"HeaderOnFullFileSystem", medium, 2,
                                         [](const std::string& d) { return d + "/out"; }, 0, header,
                                         false, Printed::everything, 8192},
                             // The header's place is taken by a directory: refused before the
                             // samples.
                             OutputFault{"HeaderPathIsADirectory", small, 2,
                                         [](const std::string& d) {
                                           std::filesystem::create_directory(d + "/out.vqr");
                                           return d + "/out";
                                         },
                                         0, creating, true, Printed::summary},
                             OutputFault{"HeaderBeyondFileSizeLimit", small, 1,
                                         [](const std::string& d) { return d + "/out"; }, 200,
                                         header, false, Printed::everything}),
                         testing_support::namedBy(&OutputFault::name));

// A directory without write permission stops everyone but root, so this case can only be
// made when the tests do not run as root; the cases above cover root.
TEST(OutputFaultsWithoutRoot, DirectoryNotWritable) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into a directory whatever its mode";
  TempDir dir;
  const std::string in = dir / "in";
  ASSERT_TRUE(faults::makeInput(in, small.sampling, inputOf(small, 1)));
  const std::string locked = dir / "locked";
  std::filesystem::create_directory(locked);
  std::filesystem::permissions(
      locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const std::string errPath = dir / "stderr";
  const int status = faults::waitFor(faults::startTool({in, locked + "/out"}, errPath));
  std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
  EXPECT_EQ(status, 1);
  EXPECT_NE(testing_support::readFile(errPath).find(creating), std::string::npos);
  EXPECT_FALSE(testing_support::fileExists(locked + "/out.vqr"));
}

}  // namespace
