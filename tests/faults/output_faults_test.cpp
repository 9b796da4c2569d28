// Faults of the output: a directory that is missing or is a regular file, sample files on a
// full device, a header that cannot be put in place, and a file-size limit. Each must be
// reported on standard error with exit status 1, and must not leave an output header that
// would pass for a finished conversion. All of them hold for root too.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fault_support.h"

namespace {

using testing_support::TempDir;

// Input sizes: output samples per channel are 21, 991 and 399999 (one second from 10 s,
// 10 s and 2 s). The large one does not fit a stream buffer, the small ones do, so a
// failing device is seen both at the write itself and only when the data is flushed.
enum class Size { small, medium, large };

struct OutputFault {
  const char* name;
  Size size;
  int channels;
  // Prepares the fault in dir and returns the output base name given to vqr2sec.
  std::function<std::string(const std::string& dir)> prepare;
  long long fileSizeLimit;  // RLIMIT_FSIZE of the run, 0 for none
  const char* message;      // expected on standard error
  bool headerIsDirectory;   // the output header's path is a directory that must stay
};

std::vector<faults::InputChannel> inputOf(Size size, int channels) {
  const int n = size == Size::small ? 3 : size == Size::medium ? 100 : 200000;
  std::vector<faults::InputChannel> result;
  for (int c = 0; c < channels; ++c) {
    faults::InputChannel channel{c == 0 ? 3 : 0, {}};
    for (int i = 0; i < n; ++i) channel.values.push_back(i % 1000 - 500 + c);
    result.push_back(channel);
  }
  return result;
}

long long samplingOf(Size size) { return size == Size::large ? 2000000 : 10000000; }

std::string symlinkToFull(const std::string& path) {
  if (::symlink("/dev/full", path.c_str()) != 0) return "";
  return path;
}

class OutputFaults : public ::testing::TestWithParam<OutputFault> {};

TEST_P(OutputFaults, ReportedWithExit1AndNoHeader) {
  const OutputFault& fault = GetParam();
  TempDir dir;
  const std::string in = dir / "in";
  ASSERT_TRUE(faults::makeInput(in, samplingOf(fault.size), inputOf(fault.size, fault.channels)));
  std::vector<std::string> inputFiles{in + ".vqr"};
  for (int c = 1; c <= fault.channels; ++c) inputFiles.push_back(in + "." + std::to_string(c));
  const auto before = faults::checksum(inputFiles);
  const std::string out = fault.prepare(dir.path());
  ASSERT_FALSE(out.empty()) << "the fault could not be prepared";

  const std::string errPath = dir / "stderr";
  const int status = faults::waitFor(faults::startTool({in, out}, errPath, fault.fileSizeLimit));
  const std::string err = testing_support::readFile(errPath);

  EXPECT_EQ(status, 1) << err;
  EXPECT_NE(err.find(fault.message), std::string::npos) << err;
  if (fault.headerIsDirectory)
    EXPECT_TRUE(faults::isDirectory(out + ".vqr"));
  else
    EXPECT_FALSE(testing_support::fileExists(out + ".vqr"));
  // Nor a half-written header under another name.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string().find(".vqr."), std::string::npos) << entry.path();
  EXPECT_EQ(faults::checksum(inputFiles), before) << "the input was changed";
}

const char* const writing = "Data writing error";
const char* const header = "Error writing output vqr header";

INSTANTIATE_TEST_SUITE_P(
    Faults, OutputFaults,
    ::testing::Values(
        OutputFault{"DirectoryMissing", Size::small, 1,
                    [](const std::string& d) { return d + "/missing/out"; }, 0, writing, false},
        OutputFault{"DirectoryIsARegularFile", Size::small, 1,
                    [](const std::string& d) {
                      testing_support::writeFile(d + "/plain", "not a directory");
                      return d + "/plain/out";
                    },
                    0, writing, false},
        OutputFault{"SampleFileOnFullDeviceBuffered", Size::small, 1,
                    [](const std::string& d) {
                      return symlinkToFull(d + "/out.1").empty() ? "" : d + "/out";
                    },
                    0, writing, false},
        OutputFault{"SampleFileOnFullDeviceLarge", Size::large, 1,
                    [](const std::string& d) {
                      return symlinkToFull(d + "/out.1").empty() ? "" : d + "/out";
                    },
                    0, writing, false},
        OutputFault{"SecondSampleFileOnFullDevice", Size::medium, 2,
                    [](const std::string& d) {
                      return symlinkToFull(d + "/out.2").empty() ? "" : d + "/out";
                    },
                    0, writing, false},
        OutputFault{"SamplesBeyondFileSizeLimit", Size::medium, 1,
                    [](const std::string& d) { return d + "/out"; }, 1000, writing, false},
        OutputFault{"HeaderPathIsADirectory", Size::small, 2,
                    [](const std::string& d) {
                      std::filesystem::create_directory(d + "/out.vqr");
                      return d + "/out";
                    },
                    0, header, true},
        OutputFault{"HeaderBeyondFileSizeLimit", Size::small, 1,
                    [](const std::string& d) { return d + "/out"; }, 200, header, false}),
    [](const ::testing::TestParamInfo<OutputFault>& info) { return info.param.name; });

// A directory without write permission stops everyone but root, so this case can only be
// made when the tests do not run as root; the cases above cover root.
TEST(OutputFaultsWithoutRoot, DirectoryNotWritable) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into a directory whatever its mode";
  TempDir dir;
  const std::string in = dir / "in";
  ASSERT_TRUE(faults::makeInput(in, 10000000, inputOf(Size::small, 1)));
  const std::string locked = dir / "locked";
  std::filesystem::create_directory(locked);
  std::filesystem::permissions(
      locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const std::string errPath = dir / "stderr";
  const int status = faults::waitFor(faults::startTool({in, locked + "/out"}, errPath));
  std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
  EXPECT_EQ(status, 1);
  EXPECT_NE(testing_support::readFile(errPath).find(writing), std::string::npos);
  EXPECT_FALSE(testing_support::fileExists(locked + "/out.vqr"));
}

}  // namespace
