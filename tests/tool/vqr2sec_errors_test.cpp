// End-to-end runs of vqr2sec that end in the usage screen or an error message.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/sanitized.h"
#include "support/test_support.h"
#include "vqr2sec_fixture.h"

namespace {

using testing_support::case_printing::operator<<;

namespace fs = std::filesystem;
using testing_support::fileExists;
using testing_support::readFile;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::writeFile;
using namespace vqr2sec_test;

const std::string usageScreen =
    "vqr2sec, V1.0.0 (c) 2023 the vqr2sec authors\n"
    "Author: the vqr2sec authors\n"
    "Last modification: 2023-11-21\n\n"
    "Usage: vqr2sec indir outdir \n"
    "  invqr - input vqr (sampling > 1sec)\n"
    "  outvqr - output VQR (1 second)\n";

// A two-channel input sampled at 10 s with two samples per channel, in dir/in.
void writeSmallInput(const TempDir& dir) {
  writeFile(dir / "in.vqr",
            inputHeader("in", date6, "10s",
                        {{1, "u2", 0, 2, "in.1", "a", "x"}, {2, "f4", 0, 2, "in.2", "b", "y"}}));
  writeFile(dir / "in.1", rawSamples({32767, 32768}, 2));
  writeFile(dir / "in.2", floatSamples({1, 2}));
}

class Usage : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(Usage, WrongArgumentCount) {
  const auto result = runTool(GetParam());
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, usageScreen);
}

INSTANTIATE_TEST_SUITE_P(Arguments, Usage,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"in.vqr"},
                                           std::vector<std::string>{"in.vqr", "out", "more"}));

struct UnreadableCase {
  const char* label;
  const char* header;  // nullptr: no header file at all
  const char* arg;     // the input as given, relative to the scratch directory
  const char* shown;   // the name in the message, relative to the scratch directory
};

class UnreadableInput : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadableInput, CantReadFile) {
  const UnreadableCase& c = GetParam();
  TempDir dir;
  if (c.header != nullptr) writeFile(dir / "x.vqr", c.header);

  const auto result = runTool({dir / c.arg, dir / "out"});

  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "Input VQR file -> " + (dir / c.arg) + "\n");
  EXPECT_EQ(result.err, "Can't read file : " + (dir / c.shown) + "\n");
  EXPECT_FALSE(fileExists(dir / "out.vqr"));
}

INSTANTIATE_TEST_SUITE_P(
    Headers, UnreadableInput,
    ::testing::Values(
        UnreadableCase{"Missing", nullptr, "x.vqr", "x"},
        UnreadableCase{"MissingNoExtension", nullptr, "x", "x"},
        UnreadableCase{"ShortMagic", "#vqr", "x.vqr", "x"},
        UnreadableCase{"ForeignMagic", "#vqrTXT1\n[info]\n file{x}\n[]\n", "x", "x"},
        UnreadableCase{"Compressed", "#vqrBZ20\n[info]\n file{x}\n[]\n", "x", "x"},
        UnreadableCase{"Syntax", "#vqrTXT0\n[info]\n file{x}\n bogus{1}\n[]\n", "x", "x"},
        UnreadableCase{"OtherFileKey", "#vqrTXT0\n[info]\n file{y}\n[]\n", "x.vqr", "x"},
        UnreadableCase{"ZeroSampling", "#vqrTXT0\n[info]\n sampling{0s}\n file{x}\n[]\n", "x",
                       "x"}),
    testing_support::namedBy(&UnreadableCase::label));

struct ReadingCase {
  const char* label;
  InChannel second;   // the faulty channel, after a good one
  const char* bytes;  // its sample file's content; nullptr: no file
  bool directory;     // its sample file is a directory
};

class ReadingError : public ::testing::TestWithParam<ReadingCase> {};

// The channels before the faulty one are read and reported; nothing is created.
TEST_P(ReadingError, DataReadingError) {
  const ReadingCase& c = GetParam();
  TempDir dir;
  writeFile(dir / "in.vqr",
            inputHeader("in", date6, "10s", {{1, "f4", 0, 2, "in.1", "a", "x"}, c.second}));
  writeFile(dir / "in.1", floatSamples({1, 2}));
  if (c.bytes != nullptr) writeFile(dir / c.second.file, c.bytes);
  if (c.directory) fs::create_directory(dir / c.second.file);

  const auto result = runTool({dir / "in", dir / "out"});

  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "Data reading error\n");
  const int length = std::max(2, c.second.offset + c.second.length);
  const std::string end = length == 2 ? "01.01.2000 00:00:10.000" : "";
  if (!end.empty()) {
    EXPECT_EQ(result.out,
              summaryLines({dir / "in", "10s", 2, {1, 7}, date3, end, ""}) + readingLines({1}));
  }
  EXPECT_NE(result.out.find("Reading channel -> 1\n"), std::string::npos);
  EXPECT_EQ(result.out.find("Reading channel -> 7"), std::string::npos);
  EXPECT_FALSE(fileExists(dir / "out.vqr"));
  EXPECT_FALSE(fileExists(dir / "out.1"));
}

INSTANTIATE_TEST_SUITE_P(
    Channels, ReadingError,
    ::testing::Values(
        ReadingCase{"MissingSampleFile", {7, "u2", 0, 2, "in.7", "b", "y"}, nullptr, false},
        ReadingCase{"ShortSampleFile", {7, "u2", 0, 2, "in.7", "b", "y"}, "\x01\x02\x03", false},
        ReadingCase{"ShortWithOffset", {7, "u4", 1, 1, "in.7", "b", "y"}, "\x01\x02\x03", false},
        ReadingCase{"HugeDeclaredLength",
                    {7, "u2", 0, 200000000, "in.7", "b", "y"},
                    "\x01\x02\x03\x04",
                    false},
        ReadingCase{"SampleFileIsADirectory", {7, "f4", 0, 2, "in.7", "b", "y"}, nullptr, true}),
    testing_support::namedBy(&ReadingCase::label));

#ifndef VQR_TEST_SANITIZED
// Runs the tool through the shell with a limit on its address space (in KiB).
RunResult runWithMemoryLimit(long kib, const std::vector<std::string>& args) {
  return testing_support::runUnderLimit("-v " + std::to_string(kib), VQR2SEC_PATH, args);
}

// A header that declares two thousand million samples over a 4-byte file is refused
// before the tool allocates for them: it fails the same way in a 300 MiB address space.
TEST(ReadingErrorMemory, NoAllocationForUndeclaredSamples) {
  TempDir dir;
  writeFile(dir / "in.vqr",
            inputHeader("in", date6, "1s", {{1, "u2", 0, 2000000000, "in.1", "a", "x"}}));
  writeFile(dir / "in.1", "\x01\x02\x03\x04");
  const auto result = runWithMemoryLimit(300 * 1024, {dir / "in", dir / "out"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "Data reading error\n");
}

// A stored stretch far from the start of a long grid: the samples are read as they are
// written, never the whole grid, so a small address space is enough.
TEST(FarSample, ConvertsInASmallAddressSpace) {
  // Under qemu-user the limit holds the emulator too, whose own code buffer (128 MiB)
  // is larger than it.
  if (testing_support::emulated()) GTEST_SKIP() << "the emulator exceeds the limit";
  TempDir dir;
  writeFile(dir / "in.vqr",
            inputHeader("in", date6, "0.000001s", {{1, "u2", 200000000, 1, "in.1", "a", "x"}}));
  writeFile(dir / "in.1", rawSamples({32768}, 2));
  const auto result = runWithMemoryLimit(100 * 1024, {dir / "in", dir / "out"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(readFile(dir / "out.1"),
            floatSamples(std::vector<float>(200, undefined)) + floatSamples({1}));
}

// A header of more channels than the process has memory for: a clear message, no
// uncaught exception, nothing written.
TEST(NotEnoughMemory, ClearMessage) {
  // Under qemu-user the limit holds the emulator too, whose own code buffer (128 MiB)
  // is larger than it.
  if (testing_support::emulated()) GTEST_SKIP() << "the emulator exceeds the limit";
  TempDir dir;
  std::string header = "#vqrTXT0\n[info]\n sampling{10s}\n date{" + date6 + "}\n file{in}\n";
  for (int k = 1; k <= 300000; ++k)
    header += "[channel]\n channel{" + std::to_string(k) + "}\n code{f4}\n file{in.1}\n";
  writeFile(dir / "in.vqr", header + "[]\n");
  const auto result = runWithMemoryLimit(100 * 1024, {dir / "in", dir / "out"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "Not enough memory for the conversion\n");
  EXPECT_EQ(result.out.find("Reading channel"), std::string::npos);
  EXPECT_FALSE(fileExists(dir / "out.vqr"));
}
#endif

struct RangeCase {
  const char* label;
  const char* sampling;
  int length;
};

class OutputLengthOutOfRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(OutputLengthOutOfRange, RefusedBeforeAnythingIsCreated) {
  const RangeCase& c = GetParam();
  TempDir dir;
  writeFile(dir / "in.vqr",
            inputHeader("in", date6, c.sampling, {{1, "f4", 0, c.length, "in.1", "a", "x"}}));
  writeFile(dir / "in.1", floatSamples(std::vector<float>(static_cast<std::size_t>(c.length), 1)));

  const auto result = runTool({dir / "in", dir / "out"});

  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err,
            "Output length out of range (at most 2147483647 samples) : " + (dir / "out") + "\n");
  EXPECT_EQ(result.out.find("Reading channel"), std::string::npos);
  EXPECT_NE(result.out.find("Number of first sample to copy : 0\n"), std::string::npos);
  EXPECT_FALSE(fileExists(dir / "out.vqr"));
  EXPECT_FALSE(fileExists(dir / "out.1"));
}

INSTANTIATE_TEST_SUITE_P(Samplings, OutputLengthOutOfRange,
                         ::testing::Values(
                             // 2 samples 2147483648 s apart need 2147483649 seconds.
                             RangeCase{"JustBeyond", "24855d 3h 14m 8s", 2},
                             RangeCase{"ManyDays", "30000d", 3},
                             // (3 - 1) * sampling does not fit 64 bits of microseconds.
                             RangeCase{"BeyondSixtyFourBits", "100000000d", 3}),
                         testing_support::namedBy(&RangeCase::label));

// A start near the largest instant: the three samples' seconds fit an int, but the last
// instant passes the 64-bit microsecond count. It is undefined (an empty text) and the
// output, whose instants could not be held either, is refused.
TEST(OutputLengthOutOfRange, LastInstantPastTheLargestDate) {
  TempDir dir;
  writeFile(dir / "in.vqr", inputHeader("in", "10.03.292277 00:00:00", "10000s",
                                        {{1, "u2", 0, 3, "in.1", "a", "x"}}));
  writeFile(dir / "in.1", rawSamples({1, 2, 3}, 2));

  const auto result = runTool({dir / "in", dir / "out"});

  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err,
            "Output length out of range (at most 2147483647 samples) : " + (dir / "out") + "\n");
  EXPECT_EQ(result.out,
            summaryLines({dir / "in", "2h 46m 40s", 3, {1}, "10.03.292277 00:00:00.000", "", ""}));
  EXPECT_FALSE(fileExists(dir / "out.vqr"));
  EXPECT_FALSE(fileExists(dir / "out.vqr.lock"));
}

TEST(OutputLengthInRange, LargestLength) {
  // Upper end of the range: 2 samples 2147483646 s apart give 2147483647 seconds. Only
  // the summary is checked: the refusal must not come, and the run is stopped early by
  // an output directory that does not exist, refused by the next check.
  TempDir dir;
  writeFile(dir / "in.vqr",
            inputHeader("in", date6, "24855d 3h 14m 6s", {{1, "f4", 0, 2, "in.1", "a", "x"}}));
  writeFile(dir / "in.1", floatSamples({1, 2}));
  const auto result = runTool({dir / "in", dir / "missing/out"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "Error creating output vqr : " + (dir / "missing/out") + "\n");
}

struct OverwriteCase {
  const char* label;
  const char* channelFile;  // the input channel's sample file
  const char* output;       // the output as given, relative to the scratch directory
  const char* link;         // made before the run: "dir:NAME" a subdirectory, "sym:NAME"
                            // a symlink to the scratch directory, "hard:NAME" a hard link
                            // to in.vqr
};

class OverwritesInput : public ::testing::TestWithParam<OverwriteCase> {};

TEST_P(OverwritesInput, RefusedAndInputKept) {
  const OverwriteCase& c = GetParam();
  TempDir dir;
  const std::string header =
      inputHeader("in", date6, "10s", {{1, "f4", 0, 2, c.channelFile, "a", "x"}});
  writeFile(dir / "in.vqr", header);
  writeFile(dir / c.channelFile, floatSamples({1, 2}));
  const std::string link = c.link;
  if (link.rfind("dir:", 0) == 0) fs::create_directory(dir / link.substr(4));
  if (link.rfind("sym:", 0) == 0) fs::create_directory_symlink(dir.path(), dir / link.substr(4));
  if (link.rfind("hard:", 0) == 0) fs::create_hard_link(dir / "in.vqr", dir / link.substr(5));

  const auto result = runTool({dir / "in.vqr", dir / c.output});

  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "Error creating output vqr : " + (dir / c.output) + "\n");
  Summary summary{dir / "in.vqr", "10s", 2, {1}, date3, "01.01.2000 00:00:10.000", ""};
  // Refused right after the summary, before any input channel is read.
  EXPECT_EQ(result.out, summaryLines(summary));
  EXPECT_EQ(readFile(dir / "in.vqr"), header);
  EXPECT_EQ(readFile(dir / c.channelFile), floatSamples({1, 2}));
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, OverwritesInput,
    ::testing::Values(OverwriteCase{"SameHeader", "in.1", "in", ""},
                      OverwriteCase{"SameHeaderOtherPath", "in.1", "./sub/../in", "dir:sub"},
                      OverwriteCase{"SameHeaderThroughSymlink", "in.1", "alias/in", "sym:alias"},
                      OverwriteCase{"HeaderHardLink", "in.1", "copy", "hard:copy.vqr"},
                      OverwriteCase{"OutputSampleFileIsInputSampleFile", "data.1", "data", ""},
                      OverwriteCase{"SampleFileThroughSymlink", "data.1", "alias/data",
                                    "sym:alias"}),
    testing_support::namedBy(&OverwriteCase::label));

TEST(OverwritesInputNot, SimilarNamesAreFine) {
  // in.vqr.vqr and in.vqr.1 are not files of the input in.vqr.
  TempDir dir;
  writeSmallInput(dir);
  const auto result = runTool({dir / "in", dir / "in.vqr"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(fileExists(dir / "in.vqr.vqr"));
  EXPECT_EQ(readFile(dir / "in.1"), rawSamples({32767, 32768}, 2));
}

// The faults of the output itself (file-size limits, a full file system, a header that
// cannot be put in place) are in one table, tests/faults/output_faults_test.cpp.

}  // namespace
