// vqr2sec under limits on its address space (ulimit -v) and its open files (ulimit -n):
// a run on all the CPUs it may use ends exactly as a run on one CPU does, with the same
// standard output, standard error, exit status and files, ten times in a row. The
// threads of a run take what they need before the channels start and the run uses fewer
// of them when the limits cannot give it, so neither the timing nor the number of CPUs
// decides whether a channel comes short. The values cover runs that succeed and runs
// that fail for lack of memory or files even on one thread.
#include <dirent.h>
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/data_files.h"
#include "support/sanitized.h"
#include "support/test_support.h"

namespace {

using testing_support::case_printing::operator<<;

using testing_support::RunResult;
using testing_support::TempDir;

constexpr int rounds = 10;

struct LimitCase {
  const char* label;
  const char* option;  // of ulimit
  long value;
  int channels;  // of the input
  int samples;   // per channel, at 2 s
};

// The names and bytes of the files in dir, but for the input's.
std::map<std::string, std::string> outputFiles(const std::string& dir) {
  std::map<std::string, std::string> files;
  if (DIR* entries = ::opendir(dir.c_str())) {
    while (const dirent* entry = ::readdir(entries)) {
      const std::string name = entry->d_name;
      if (name == "." || name == ".." || name.rfind("in", 0) == 0) continue;
      files[name] = testing_support::readFile(dir + "/" + name);
    }
    ::closedir(entries);
  }
  return files;
}

void removeOutput(const std::string& dir) {
  for (const auto& file : outputFiles(dir)) ::unlink((dir + "/" + file.first).c_str());
}

class ResourceLimits : public ::testing::TestWithParam<LimitCase> {
 protected:
  void SetUp() override {
#ifdef VQR_TEST_SANITIZED
    GTEST_SKIP() << "the sanitizers' address space passes the limits";
#endif
    if (testing_support::emulated()) GTEST_SKIP() << "the emulator's own needs pass the limits";
    const LimitCase& c = GetParam();
    std::vector<data_files::Channel> channels;
    for (int k = 0; k < c.channels; ++k) {
      data_files::Channel channel;
      channel.code = k % 2 == 0 ? vqr_code::f4 : vqr_code::u2;
      for (int i = 0; i < c.samples; ++i) channel.values.push_back((i * 7 + k) % 1000);
      channel.name = "ch" + std::to_string(k + 1);
      channel.unit = "V";
      channels.push_back(channel);
    }
    ASSERT_TRUE(data_files::write(dir / "in", channels, {}, 2000000));
  }

  RunResult runLimited() const {
    const LimitCase& c = GetParam();
    return testing_support::runUnderLimit(std::string(c.option) + " " + std::to_string(c.value),
                                          VQR2SEC_PATH, {dir / "in", dir / "out"});
  }

  TempDir dir;
};

TEST_P(ResourceLimits, AllCpusEndAsOneCpu) {
  RunResult single;
  {
    const testing_support::FirstCpuOnly oneCpu;
    if (!oneCpu.ok()) GTEST_SKIP() << "the affinity mask cannot be cut";
    single = runLimited();
  }
  const std::map<std::string, std::string> singleFiles = outputFiles(dir.path());
  removeOutput(dir.path());
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const RunResult all = runLimited();
    EXPECT_EQ(all.exitCode, single.exitCode);
    EXPECT_EQ(all.err, single.err);
    EXPECT_EQ(all.out, single.out);
    const std::map<std::string, std::string> files = outputFiles(dir.path());
    EXPECT_TRUE(files == singleFiles) << files.size() << " files, not " << singleFiles.size();
    removeOutput(dir.path());
    if (::testing::Test::HasFailure()) break;
  }
}

// Address space in KiB: from less than a run needs for its buffers to enough for every
// thread; open files: from fewer than one channel needs to enough for a few threads.
INSTANTIATE_TEST_SUITE_P(Limits, ResourceLimits,
                         ::testing::Values(LimitCase{"Memory7M", "-v", 7000, 40, 20000},
                                           LimitCase{"Memory9M", "-v", 9000, 40, 20000},
                                           LimitCase{"Memory16M", "-v", 16000, 40, 20000},
                                           LimitCase{"Memory60M", "-v", 60000, 40, 20000},
                                           LimitCase{"Memory100M", "-v", 100000, 40, 20000},
                                           LimitCase{"Memory300M", "-v", 300000, 40, 20000},
                                           LimitCase{"Memory500M", "-v", 500000, 40, 20000},
                                           LimitCase{"Files5", "-n", 5, 100, 2000},
                                           LimitCase{"Files7", "-n", 7, 100, 2000},
                                           LimitCase{"Files9", "-n", 9, 100, 2000},
                                           LimitCase{"Files12", "-n", 12, 100, 2000},
                                           LimitCase{"Files16", "-n", 16, 100, 2000},
                                           LimitCase{"Files24", "-n", 24, 100, 2000}),
                         testing_support::namedBy(&LimitCase::label));

}  // namespace
