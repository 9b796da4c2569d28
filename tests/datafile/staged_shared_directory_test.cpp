// The staged writer in a directory that others change meanwhile or have prepared: the
// directory renamed during a write (its clean-up still finds everything it made), a lock
// file that is a FIFO (refused at once), files the caller protects (refused before
// anything is written or removed), a header that no reader would accept (never
// committed), and sample files that are not regular files (refused without waiting).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "datafile/staged_output.h"
#include "datafile/vqr.h"
#include "support/case_names.h"
#include "support/failing_calls.h"
#include "support/test_support.h"

namespace {

using testing_support::case_printing::operator<<;

namespace fs = std::filesystem;
using testing_support::fileExists;
using testing_support::namesIn;
using testing_support::readFile;
using testing_support::TempDir;
using Refusal = StagedOutput::Refusal;

// A data file of two channels under base, written in place.
void makeOutput(const std::string& base) {
  vqr old;
  old.create(base);
  old.Sampling(DT::time(DT::usPerSecond)).Length(3);
  for (int number : {1, 2}) {
    const std::vector<double> samples(3, number);
    ASSERT_NE(old.add(number, vqr_code::f4, 0), nullptr);
    ASSERT_EQ(old.write(number, 3, samples.data()), vqr_status::ok);
  }
  ASSERT_TRUE(old.close(vqr_header::text));
}

class RenamedDirectory : public testing::TestWithParam<bool> {};

TEST_P(RenamedDirectory, CleanUpFindsWhatTheWriteMade) {
  // named: on a file system without unnamed files, where every temporary has a name.
  const failing_calls::FailCall none(1 << 30, GetParam());
  TempDir dir;
  const std::string before = dir / "before";
  const std::string after = dir / "after";
  fs::create_directory(before);
  {
    StagedOutput staged(before + "/out");
    ASSERT_TRUE(staged.prepare(2));
    vqr output;
    output.create(before + "/out");
    const struct DropChannels {
      vqr& file;
      ~DropChannels() { file.clear_chans(); }
    } drop{output};
    const std::vector<double> samples(1000, 1.5);
    for (int number : {1, 2}) {
      chan* target = output.add(number, vqr_code::f4, 0);
      ASSERT_NE(target, nullptr);
      ASSERT_EQ(staged.stage(*target, 4000), StagedOutput::Staging::ready);
      ASSERT_EQ(target->write(1000, samples.data()), vqr_status::ok);
      if (number == 1) {
        ASSERT_TRUE(staged.finish(*target));  // one named temporary, one still open
      }
    }
    fs::rename(before, after);
    // The run fails here: no commit.
  }
  EXPECT_TRUE(namesIn(after).empty()) << testing::PrintToString(namesIn(after));
}

INSTANTIATE_TEST_SUITE_P(Temporaries, RenamedDirectory, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Named" : "Unnamed");
                         });

TEST(StagedLock, AFifoUnderTheLockNameIsRefusedAtOnce) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "out.vqr.lock").c_str(), 0666), 0);
  StagedOutput staged(dir / "out");
  EXPECT_FALSE(staged.prepare(1));  // would wait for a writer of the FIFO if it opened it so
  EXPECT_EQ(staged.refusal(), Refusal::lockUnmade);
  EXPECT_EQ(staged.refusedFile(), dir / "out.vqr.lock");
}

// A file that the write may replace or remove is one of the caller's: refused before
// anything is written or removed.
struct ProtectedCase {
  const char* label;
  const char* name;  // the protected file, beside an older output "out" of two channels
};

class Untouchable : public testing::TestWithParam<ProtectedCase> {};

TEST_P(Untouchable, RefusedWithNothingRemoved) {
  TempDir dir;
  const std::string base = dir / "out";
  makeOutput(base);
  const std::string file = dir / GetParam().name;
  if (!fileExists(file)) testing_support::writeFile(file, "the caller's");
  const std::vector<std::string> names = namesIn(dir.path());
  std::vector<std::string> contents;
  for (const std::string& name : names) contents.push_back(readFile(dir / name));
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  {
    StagedOutput staged(base);
    EXPECT_FALSE(staged.prepare(1, StagedOutput::InputFiles{{{st.st_dev, st.st_ino}}, {}}));
    EXPECT_EQ(staged.refusal(), Refusal::untouchable);
    EXPECT_EQ(staged.refusedFile(), file);
  }
  ASSERT_EQ(namesIn(dir.path()), names);
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(readFile(dir / names[i]), contents[i]);
}

INSTANTIATE_TEST_SUITE_P(Files, Untouchable,
                         testing::Values(ProtectedCase{"NewHeaderName", "out.vqr"},
                                         ProtectedCase{"NewSampleFileName", "out.1"},
                                         ProtectedCase{"SampleFileTheOldHeaderNames", "out.2"},
                                         ProtectedCase{"LockName", "out.vqr.lock"},
                                         ProtectedCase{"LeftoverName", "out.1.tmpAB12CD"}),
                         testing_support::namedBy(&ProtectedCase::label));

// The input's files as filesOf finds them: a name that the input reads through (its
// sample file's own, or one its symlink leads to) is refused even where the file has
// another name too; another name of a file that has several (a hard link) may go, which
// leaves the input as it was.
struct InputNameCase {
  const char* label;
  const char* sampleFile;  // the input channel's sample file
  const char* secondName;  // a hard link of it, or "" for none
  const char* linkTarget;  // sampleFile a symlink to this, or "" for a regular file
  bool refused;            // refusing the leftover out.1.tmpAB12CD
};

class InputNames : public testing::TestWithParam<InputNameCase> {};

TEST_P(InputNames, OnlyNamesTheInputReadsThroughAreRefused) {
  const InputNameCase& c = GetParam();
  TempDir dir;
  const std::string base = dir / "out";
  makeOutput(base);
  const std::string stored = std::string(*c.linkTarget != 0 ? c.linkTarget : c.sampleFile);
  testing_support::writeFile(dir / stored, std::string(8, 'i'));
  if (*c.linkTarget != 0) fs::create_symlink(c.linkTarget, dir / c.sampleFile);
  if (*c.secondName != 0) fs::create_hard_link(dir / stored, dir / c.secondName);
  testing_support::writeFile(
      dir / "in.vqr",
      "#vqrTXT0\n[info]\n version{100}\n date{01.01.2000 00:00:00.000000}\n sampling{10s}\n"
      " length{2}\n channels{1}\n file{in}\n[channel]\n offset{0}\n length{2}\n channel{1}\n"
      " code{f4}\n file{" +
          std::string(c.sampleFile) + "}\n[]\n");
  const ivqr input(dir / "in");
  ASSERT_EQ(input.Status(), vqr_status::ok);
  const std::vector<std::string> before = namesIn(dir.path());
  {
    StagedOutput staged(base);
    EXPECT_EQ(staged.prepare(1, filesOf(input)), !c.refused);
    if (c.refused) {
      EXPECT_EQ(staged.refusal(), Refusal::untouchable);
      EXPECT_EQ(staged.refusedFile(), dir / "out.1.tmpAB12CD");
    }
  }
  std::vector<std::string> after = before;
  if (!c.refused) after.erase(std::find(after.begin(), after.end(), "out.1.tmpAB12CD"));
  EXPECT_EQ(namesIn(dir.path()), after);
  EXPECT_EQ(readFile(dir / c.sampleFile), std::string(8, 'i'));
}

INSTANTIATE_TEST_SUITE_P(Cases, InputNames,
                         testing::Values(InputNameCase{"AnotherNameOfTheSampleFile", "in.1",
                                                       "out.1.tmpAB12CD", "", false},
                                         InputNameCase{"TheSampleFileWithAnotherName",
                                                       "out.1.tmpAB12CD", "in.1", "", true},
                                         InputNameCase{"WhereTheSampleFileLinkLeads", "in.1", "",
                                                       "out.1.tmpAB12CD", true}),
                         testing_support::namedBy(&InputNameCase::label));

// Calibrations that the header writer writes but its reader refuses: the old output
// stays as it was.
class RefusedHeader : public testing::TestWithParam<int> {};

TEST_P(RefusedHeader, NeverCommitted) {
  TempDir dir;
  const std::string base = dir / "out";
  makeOutput(base);
  const std::string oldHeader = readFile(base + ".vqr");
  const std::string oldFirst = readFile(base + ".1");
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity()};
  const double value = bad[GetParam() % 3];
  {
    StagedOutput staged(base);
    ASSERT_TRUE(staged.prepare(1));
    vqr output;
    output.create(base);
    output.Sampling(DT::time(DT::usPerSecond)).Length(2);
    chan* target = output.add(1, vqr_code::f4, 0);
    ASSERT_NE(target, nullptr);
    if (GetParam() / 3 == 0) target->Scale(value);
    if (GetParam() / 3 == 1) target->Sensitivity(value);
    if (GetParam() / 3 == 2) target->Base(value);
    ASSERT_EQ(staged.stage(*target, 8), StagedOutput::Staging::ready);
    const double samples[] = {1, 2};
    target->write(2, samples);
    EXPECT_FALSE(staged.commit(output));
  }
  EXPECT_EQ(readFile(base + ".vqr"), oldHeader);
  EXPECT_EQ(readFile(base + ".1"), oldFirst);
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"out.1", "out.2", "out.vqr"}));
}

// Scale, sensitivity and base, each NaN, +inf and -inf.
INSTANTIATE_TEST_SUITE_P(NonFinite, RefusedHeader, testing::Range(0, 9));

// A sample file that is not a regular file is refused at once (a FIFO would otherwise
// hold the read until someone writes to it), as a missing one is.
TEST(SampleFileKinds, OnlyRegularFilesAreRead) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo.1").c_str(), 0666), 0);
  fs::create_directory(dir / "dir.1");
  fs::create_symlink("/dev/null", dir / "null.1");
  for (const char* base : {"fifo", "dir", "null", "missing"}) {
    SCOPED_TRACE(base);
    std::istringstream section(" offset{0}\n length{4}\n channel{1}\n code{u2}\n file{" +
                               std::string(base) + ".1}\n[]\n");
    chan c(section, dir.path() + "/", vqr_mode::read);
    double values[4];
    EXPECT_EQ(c.read(4, values, 0), vqr_status::sampleFileUnopened);
  }
}

}  // namespace
