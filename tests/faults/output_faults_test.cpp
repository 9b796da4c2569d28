// Faults of the output: a directory that is missing or is a regular file, a header that
// cannot be put in place, a file-size limit on the sample files or the header, and a full
// file system. Each must be reported on standard error with exit status 1, and must leave
// neither an output header that would pass for a finished conversion nor any staged file.
// All of them hold for root too.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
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
  long long fileSizeLimit;        // RLIMIT_FSIZE of the run, 0 for none
  const char* message;            // expected on standard error
  bool headerIsDirectory;         // the output header's path is a directory that must stay
  long long fileSystemBytes = 0;  // >0: the output goes on a tmpfs of this size
};

void PrintTo(const OutputFault& c, std::ostream* os) { *os << c.name; }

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

// A tmpfs of a given size mounted on a directory while it lives; only where this process
// may mount one (root, or a user with the right to).
class SmallFileSystem {
 public:
  SmallFileSystem(const std::string& path, long long bytes) : path(path) {
    std::filesystem::create_directory(path);
    const std::string options = "size=" + std::to_string(bytes);
    mounted = ::mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallFileSystem() {
    if (mounted) ::umount2(path.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  bool ok() const { return mounted; }

 private:
  std::string path;
  bool mounted = false;
};

class OutputFaults : public ::testing::TestWithParam<OutputFault> {};

TEST_P(OutputFaults, ReportedWithExit1AndNoHeader) {
  const OutputFault& fault = GetParam();
  TempDir dir;
  const std::string in = dir / "in";
  ASSERT_TRUE(faults::makeInput(in, samplingOf(fault.size), inputOf(fault.size, fault.channels)));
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
  const int status = faults::waitFor(faults::startTool({in, out}, errPath, fault.fileSizeLimit));
  const std::string err = testing_support::readFile(errPath);

  EXPECT_EQ(status, 1) << err;
  EXPECT_NE(err.find(fault.message), std::string::npos) << err;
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

const char* const writing = "Data writing error";
const char* const header = "Error writing output vqr header";
const char* const creating = "Error creating output vqr";
const char* const room = "Not enough disk space for the output";

INSTANTIATE_TEST_SUITE_P(
    Faults, OutputFaults,
    ::testing::Values(
        OutputFault{"DirectoryMissing", Size::small, 1,
                    [](const std::string& d) { return d + "/missing/out"; }, 0, creating, false},
        OutputFault{"DirectoryIsARegularFile", Size::small, 1,
                    [](const std::string& d) {
                      testing_support::writeFile(d + "/plain", "not a directory");
                      return d + "/plain/out";
                    },
                    0, creating, false},
        // 21 samples, 84 bytes: all of them in the stream's buffer, failing at its flush.
        OutputFault{"SamplesBeyondFileSizeLimitBuffered", Size::small, 1,
                    [](const std::string& d) { return d + "/out"; }, 50, writing, false},
        // 399999 samples: failing at the write itself.
        OutputFault{"SamplesBeyondFileSizeLimitLarge", Size::large, 1,
                    [](const std::string& d) { return d + "/out"; }, 1 << 20, writing, false},
        OutputFault{"SamplesBeyondFileSizeLimit", Size::medium, 1,
                    [](const std::string& d) { return d + "/out"; }, 1000, writing, false},
        // 991 samples in a page each: the first sample file fills the file system, the room
        // for the second cannot be reserved.
        OutputFault{"SecondSampleFileOnFullFileSystem", Size::medium, 2,
                    [](const std::string& d) { return d + "/out"; }, 0, room, false, 4096},
        // Both sample files fit, the header does not.
        OutputFault{"HeaderOnFullFileSystem", Size::medium, 2,
                    [](const std::string& d) { return d + "/out"; }, 0, header, false, 8192},
        OutputFault{"HeaderPathIsADirectory", Size::small, 2,
                    [](const std::string& d) {
                      std::filesystem::create_directory(d + "/out.vqr");
                      return d + "/out";
                    },
                    0, creating, true},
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
  EXPECT_NE(testing_support::readFile(errPath).find(creating), std::string::npos);
  EXPECT_FALSE(testing_support::fileExists(locked + "/out.vqr"));
}

}  // namespace
