// The library's check of sample files against their headers, its reasons, and the test of
// whether a name leads to a file of a recording.
#include "datafile/sample_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "datafile/staged_output.h"
#include "datafile/vqr.h"
#include "support/case_names.h"
#include "support/data_files.h"
#include "support/test_support.h"

namespace {

using testing_support::case_printing::operator<<;

using testing_support::TempDir;
using testing_support::writeFile;
using vqr_check::SampleFault;

// A header "rec" with one channel of code that stores samples samples from grid index
// offset on in the file "rec.1".
void writeHeader(const TempDir& dir, const std::string& code, int samples, int offset = 0) {
  using data_files::key;
  writeFile(dir / "rec.vqr",
            data_files::header(key("file", "rec"),
                               {key("channel", 1) + key("code", code) + key("offset", offset) +
                                key("length", samples) + key("file", "rec.1")}));
}

struct CheckCase {
  const char* name;
  const char* code;
  int samples;
  std::function<void(const TempDir&)> make;  // makes rec.1 (or not)
  SampleFault fault;
  const char* reason;  // after "its sample file DIR/rec.1" where it names the file
};

class SampleCheck : public ::testing::TestWithParam<CheckCase> {};

// Each kind of file gets its fault, its reason and the status a read of it ends with; a
// FIFO is looked at without waiting for a writer.
TEST_P(SampleCheck, FaultReasonAndStatus) {
  const CheckCase& c = GetParam();
  TempDir dir;
  writeHeader(dir, c.code, c.samples);
  c.make(dir);
  ivqr file(dir / "rec");
  ASSERT_EQ(file.Status(), vqr_status::ok);
  const chan& channel = *file.Chan(0);
  EXPECT_EQ(vqr_check::checkSamples(channel), c.fault);
  const std::string reason = vqr_check::sampleProblem(channel);
  const std::string named = "its sample file " + (dir / "rec.1") + " ";
  if (c.fault == SampleFault::none)
    EXPECT_EQ(reason, "");
  else if (c.fault == SampleFault::noStoredForm)
    EXPECT_EQ(reason, c.reason);
  else
    EXPECT_EQ(reason, named + c.reason);

  // The read of the whole stretch ends with the status the check names.
  std::vector<double> values(static_cast<std::size_t>(c.samples > 0 ? c.samples : 1));
  chan& reading = *file.Chan(0);
  const int status = reading.read<double>(c.samples, values.data(), channel.Offset());
  const int expected = vqr_check::faultStatus(c.fault);
  if (expected == vqr_status::ok)
    EXPECT_LE(status, vqr_status::ok);
  else
    EXPECT_EQ(status, expected);
}

const auto none = [](const TempDir&) {};
std::function<void(const TempDir&)> bytes(std::size_t n) {
  return [n](const TempDir& dir) { writeFile(dir / "rec.1", std::string(n, '\0')); };
}

INSTANTIATE_TEST_SUITE_P(
    Files, SampleCheck,
    ::testing::Values(
        CheckCase{"exact", "u3", 4, bytes(12), SampleFault::none, ""},
        CheckCase{"longer", "f4", 4, bytes(17), SampleFault::none, ""},
        CheckCase{"no_samples_no_file", "u2", 0, none, SampleFault::none, ""},
        CheckCase{"no_samples_txt", "txt", 0, none, SampleFault::none, ""},
        CheckCase{"txt_with_samples", "txt", 2, bytes(2), SampleFault::noStoredForm,
                  "its code txt has no stored form"},
        CheckCase{"short_by_one_byte", "u4", 4, bytes(15), SampleFault::tooShort,
                  "is shorter than its header says"},
        CheckCase{"empty", "u2", 1, bytes(0), SampleFault::tooShort,
                  "is shorter than its header says"},
        CheckCase{"missing", "u2", 1, none, SampleFault::missing, "is missing"},
        CheckCase{
            "dangling_symlink", "u2", 1,
            [](const TempDir& dir) { ASSERT_EQ(::symlink("gone", (dir / "rec.1").c_str()), 0); },
            SampleFault::missing, "is missing"},
        CheckCase{"symlink_to_a_long_enough_file", "u2", 2,
                  [](const TempDir& dir) {
                    writeFile(dir / "data", "abcd");
                    ASSERT_EQ(::symlink("data", (dir / "rec.1").c_str()), 0);
                  },
                  SampleFault::none, ""},
        CheckCase{"directory", "u2", 1,
                  [](const TempDir& dir) { ASSERT_EQ(::mkdir((dir / "rec.1").c_str(), 0755), 0); },
                  SampleFault::notRegular, "is not a regular file"},
        CheckCase{"fifo", "f4", 1,
                  [](const TempDir& dir) { ASSERT_EQ(::mkfifo((dir / "rec.1").c_str(), 0644), 0); },
                  SampleFault::notRegular, "is not a regular file"},
        CheckCase{"device", "u2", 1,
                  [](const TempDir& dir) {
                    ASSERT_EQ(::symlink("/dev/zero", (dir / "rec.1").c_str()), 0);
                  },
                  SampleFault::notRegular, "is not a regular file"}),
    testing_support::namedBy(&CheckCase::name));

// A file the process may not read exists, but cannot be opened (not as root, who may).
TEST(SampleCheckFaults, UnreadableFileCannotBeOpened) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  TempDir dir;
  writeHeader(dir, "u2", 1);
  writeFile(dir / "rec.1", "ab");
  ASSERT_EQ(::chmod((dir / "rec.1").c_str(), 0), 0);
  ivqr file(dir / "rec");
  EXPECT_EQ(vqr_check::checkSamples(*file.Chan(0)), SampleFault::unopenable);
  EXPECT_EQ(vqr_check::sampleProblem(*file.Chan(0)),
            "its sample file " + (dir / "rec.1") + " cannot be opened");
}

// The check looks at the file whatever stretch of the grid it stands for: a short file
// whose samples lie wholly before grid index 0 is refused, although a read of the grid
// never reaches it.
TEST(SampleCheckFaults, StretchBeforeTheGrid) {
  TempDir dir;
  writeHeader(dir, "f4", 3, -5);
  writeFile(dir / "rec.1", "abcd");
  ivqr file(dir / "rec");
  ASSERT_EQ(file.Status(), vqr_status::ok);
  EXPECT_EQ(vqr_check::checkSamples(*file.Chan(0)), SampleFault::tooShort);
  std::vector<double> values(1);
  EXPECT_LE(file.read(1, 1, values.data(), 0), vqr_status::ok);
}

// A channel made with no code, as a writer may make one, has no stored form either.
TEST(SampleCheckFaults, ChannelWithoutCode) {
  TempDir dir;
  vqr out;
  out.create(dir / "out");
  chan* channel = out.add(1, -1, 0);
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(vqr_check::checkSamples(*channel), SampleFault::none);  // it stores nothing yet
  EXPECT_EQ(vqr_check::faultReason(SampleFault::noCode, *channel), "it has no sample code");
  EXPECT_EQ(vqr_check::faultStatus(SampleFault::noCode), vqr_status::noStoredForm);
  out.clear_chans();
}

// A name leads to a file of the recording under whatever path: its own, another
// spelling, a hard link or a symlink; a file of the same bytes is another file.
TEST(FileIdentity, AnyNameOfTheRecordingsFiles) {
  TempDir dir;
  writeHeader(dir, "u2", 1);
  writeFile(dir / "rec.1", "ab");
  ivqr file(dir / "rec");
  ASSERT_EQ(file.Status(), vqr_status::ok);
  ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
  ASSERT_EQ(::link((dir / "rec.1").c_str(), (dir / "hard").c_str()), 0);
  ASSERT_EQ(::symlink("rec.vqr", (dir / "soft").c_str()), 0);
  writeFile(dir / "copy", "ab");
  EXPECT_TRUE(isFileOf(file, dir / "rec.vqr"));
  EXPECT_TRUE(isFileOf(file, dir / "sub/../rec.1"));
  EXPECT_TRUE(isFileOf(file, dir / "hard"));
  EXPECT_TRUE(isFileOf(file, dir / "soft"));
  EXPECT_FALSE(isFileOf(file, dir / "copy"));
  EXPECT_FALSE(isFileOf(file, dir / "absent"));
  EXPECT_FALSE(isFileOf(file, dir / "sub"));

  // Through a symlink among the recording's names, the file behind it is one of its files.
  ASSERT_EQ(::rename((dir / "rec.1").c_str(), (dir / "data").c_str()), 0);
  ASSERT_EQ(::symlink("data", (dir / "rec.1").c_str()), 0);
  EXPECT_TRUE(isFileOf(file, dir / "data"));
  EXPECT_TRUE(isFileOf(file, dir / "rec.1"));
}

}  // namespace
