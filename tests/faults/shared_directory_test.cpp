// vqr2sec in a directory that others share: an input whose files the output would remove
// or replace (refused, nothing removed), a FIFO planted under the lock's name (refused at
// once), two outputs whose long names differ only past the file-name limit's cut (both
// whole when they run at once), and, as root, a commit that the kernel refuses half-way
// (EPERM in a sticky directory) which must leave the old output byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "fault_support.h"
#include "support/case_names.h"
#include "support/nobody.h"

namespace {

using testing_support::case_printing::operator<<;

namespace fs = std::filesystem;
using testing_support::nobody;
using testing_support::readFile;
using testing_support::TempDir;

// Every file of dir with its bytes.
std::map<std::string, std::string> snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir))
    files[entry.path().filename().string()] = readFile(entry.path().string());
  return files;
}

// An older output "out" of three channels in dir, written by vqr2sec itself.
void makeOldOutput(const std::string& dir) {
  ASSERT_TRUE(faults::makeInput(dir + "/old", 10000000,
                                std::vector<faults::InputChannel>(3, {vqr_code::f4, {1, 2, 3}})));
  ASSERT_EQ(faults::waitFor(faults::startTool({dir + "/old", dir + "/out"})), 0);
  fs::remove(dir + "/old.vqr");
  for (const char* n : {"/old.1", "/old.2", "/old.3"}) fs::remove(dir + n);
}

struct Clash {
  const char* label;
  const char* sampleFile;  // the input channel's sample file, beside the old output
};

class InputClash : public testing::TestWithParam<Clash> {};

TEST_P(InputClash, RefusedWithNothingRemoved) {
  TempDir dir;
  makeOldOutput(dir.path());
  // A one-channel input "in" whose sample file has a name that the output uses.
  const std::string sampleFile = dir / GetParam().sampleFile;
  if (!fs::exists(sampleFile)) testing_support::writeFile(sampleFile, data_files::floats({4, 5}));
  testing_support::writeFile(
      dir / "in.vqr",
      "#vqrTXT0\n[info]\n version{100}\n date{01.01.2000 00:00:00.000000}\n sampling{10s}\n"
      " length{2}\n channels{1}\n file{in}\n[channel]\n offset{0}\n length{2}\n channel{1}\n"
      " code{f4}\n file{" +
          std::string(GetParam().sampleFile) + "}\n[]\n");
  const auto before = snapshot(dir.path());
  const std::string errPath = dir.path() + ".err";
  const int status = faults::waitFor(faults::startTool({dir / "in", dir / "out"}, errPath));
  EXPECT_EQ(status, 1);
  EXPECT_EQ(readFile(errPath), "Error creating output vqr : " + (dir / "out") + "\n");
  fs::remove(errPath);
  EXPECT_EQ(snapshot(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Names, InputClash,
                         testing::Values(Clash{"SampleFileTheReplacedHeaderNames", "out.3"},
                                         Clash{"NewSampleFile", "out.1"},
                                         Clash{"Lock", "out.vqr.lock"},
                                         Clash{"Leftover", "out.1.tmpAB12CD"}),
                         testing_support::namedBy(&Clash::label));

TEST(SharedDirectory, AFifoAsTheLockIsRefusedAtOnce) {
  TempDir dir;
  ASSERT_TRUE(faults::makeInput(dir / "in", 10000000, {{vqr_code::f4, {1, 2, 3}}}));
  ASSERT_EQ(::mkfifo((dir / "out.vqr.lock").c_str(), 0666), 0);
  const std::string errPath = dir / "err";
  const pid_t pid = faults::startTool({dir / "in", dir / "out"}, errPath);
  EXPECT_EQ(faults::waitWithin(pid, 20), 1) << "a hang ends in -2";
  EXPECT_EQ(readFile(errPath), "Error creating output vqr : " + (dir / "out") + "\n");
  EXPECT_FALSE(testing_support::fileExists(dir / "out.vqr"));
}

// Names of 250 characters, differing in the last one: their temporaries and locks are
// cut to the limit of 255, and must not meet. Each replaces an older output of three
// channels by one of one channel.
TEST(SharedDirectory, LongNamesDifferingPastTheCutRunAtOnce) {
  TempDir dir;
  ASSERT_TRUE(faults::makeInput(dir / "in", 10000000, {{vqr_code::f4, {1, 2, 3}}}));
  ASSERT_TRUE(faults::makeInput(dir / "in3", 10000000,
                                std::vector<faults::InputChannel>(3, {vqr_code::f4, {1, 2, 3}})));
  const std::string stem(249, 'n');
  const std::vector<std::string> outs{dir / (stem + "a"), dir / (stem + "b")};
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (const std::string& out : outs)
      ASSERT_EQ(faults::waitFor(faults::startTool({dir / "in3", out})), 0);
    std::vector<pid_t> runs;
    for (const std::string& out : outs) runs.push_back(faults::startTool({dir / "in", out}));
    for (const pid_t run : runs) EXPECT_EQ(faults::waitFor(run), 0);
    for (const std::string& out : outs) {
      ivqr result(out);
      ASSERT_EQ(result.Status(), vqr_status::ok);
      EXPECT_EQ(result.Channels(), 1);
      std::vector<double> values(21);
      EXPECT_EQ(result.read(1, 21, values.data(), 0), vqr_status::ok);
      EXPECT_EQ(values[20], 3);
      EXPECT_FALSE(testing_support::fileExists(out + ".2"));
    }
    EXPECT_EQ(testing_support::temporariesIn(dir.path()), std::vector<std::string>{});
  }
}

// program as nobody, standard error into errPath (opened here, as root).
int runAsNobody(const std::string& program, const std::vector<std::string>& args,
                const std::string& errPath) {
  std::vector<std::string> text{program};
  text.insert(text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : text) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (err < 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(err, 2);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 1);
    if (!testing_support::becomeUser(nobody)) ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(err);
  return faults::waitFor(pid);
}

// In a sticky directory the old header is nobody's, its sample files root's: nobody may
// rename the header but not the sample files, so the commit fails after the old header
// was moved aside, and must put it back.
TEST(SharedDirectory, CommitRefusedHalfWayLeavesTheOldOutput) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run vqr2sec as nobody";
  if (testing_support::emulated()) GTEST_SKIP() << "the emulator runs as the tests' user";
  TempDir top;
  ASSERT_EQ(::chmod(top.path().c_str(), 0755), 0);
  // The build may lie where nobody cannot enter (a clone in /root): nobody runs a copy.
  const std::string program = top / "vqr2sec";
  fs::copy_file(VQR2SEC_PATH, program);
  ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
  const std::string shared = top / "shared";
  fs::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const std::string unreachable = testing_support::unreachableBy(nobody, {program, shared});
  if (!unreachable.empty()) GTEST_SKIP() << unreachable;
  makeOldOutput(shared);
  ASSERT_EQ(::chown((shared + "/out.vqr").c_str(), nobody, nobody), 0);
  ASSERT_TRUE(faults::makeInput(shared + "/in", 10000000, {{vqr_code::f4, {1, 2, 3}}}));
  for (const auto& entry : fs::directory_iterator(shared))
    ASSERT_EQ(::chmod(entry.path().c_str(), 0644), 0);
  const auto before = snapshot(shared);
  const std::string errPath = top / "err";
  EXPECT_EQ(runAsNobody(program, {shared + "/in", shared + "/out"}, errPath), 1);
  EXPECT_EQ(readFile(errPath), "Error writing output vqr header : " + shared + "/out.vqr\n");
  EXPECT_EQ(snapshot(shared), before);
}

}  // namespace
