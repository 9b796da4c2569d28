// What vqrcp writes: the recording under its new name with every field kept, the
// channels and the window chosen read back as from the input, the sample files byte for
// byte; --move; and the inputs and outputs it refuses, with nothing made or changed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/data_files.h"
#include "support/recordings.h"
#include "support/refusal_checks.h"
#include "support/test_support.h"

namespace {

using testing_support::case_printing::operator<<;

using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

testing_support::RunResult vqrcp(const TempDir& dir, const std::vector<std::string>& args) {
  return testing_support::run(VQRCP_PATH, args, dir.path());
}

testing_support::RunResult vqrdump(const TempDir& dir, const std::vector<std::string>& args) {
  return testing_support::run(VQRDUMP_PATH, args, dir.path());
}

// Ten samples every 10 s from 1 January 2000 0:00: "X" (u2, scale 0.5, with an undefined
// marker) stores indices 0..9, "T" (f4) 3..6, "E" nothing, "W" (u4) 0..2.
void writeRecording(const TempDir& dir, const std::string& base = "rec") {
  recordings::Recording recording;
  recording.samplingUs = 10000000;
  auto x = recordings::channel(1, vqr_code::u2, 0, {1, 2, 3, UNDEF::Undef, 5, 6, 7, 8, 9, 10}, "X",
                               "nT");
  x.scale = 0.5;
  x.comment = "north";
  auto t = recordings::channel(2, vqr_code::f4, 3, {21.5, -3, 1e-3, 7}, "T", "degC");
  t.delayUs = 1500000;
  auto e = recordings::channel(3, vqr_code::f4, 0, {}, "E");
  auto w = recordings::channel(4, vqr_code::u4, 0, {100000, 200000, 300000}, "W", "m/s");
  w.base = -5;
  recording.channels = {x, t, e, w};
  ASSERT_TRUE(recordings::write(dir / base, recording));
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct RoundTrip {
  const char* label;
  std::vector<std::string> options;  // of vqrcp, and of vqrdump --csv --exact on the input
};

class RoundTrips : public ::testing::TestWithParam<RoundTrip> {};

// The output's rows are the input's rows of the window and channels chosen, and every
// header field but the start, the length and the numbers is the input's.
TEST_P(RoundTrips, ReadBackAsTheInputsWindow) {
  TempDir dir;
  writeRecording(dir);
  const auto result = vqrcp(dir, joined({"rec", "out"}, GetParam().options));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  // --exact: the calibrated values in full, not only the digits that their codes keep.
  const auto expected = vqrdump(dir, joined({"rec", "--csv", "--exact"}, GetParam().options));
  ASSERT_EQ(expected.exitCode, 0) << expected.err;
  EXPECT_EQ(vqrdump(dir, {"out", "--csv", "--exact"}).out, expected.out);

  ivqr in(dir / "rec"), out(dir / "out");
  ASSERT_EQ(out.Status(), vqr_status::ok);
  for (const auto& field :
       {&ivqr::Site, &ivqr::Latitude, &ivqr::Longitude, &ivqr::Height, &ivqr::Comment})
    EXPECT_EQ((out.*field)(), (in.*field)());
  EXPECT_EQ(static_cast<long long>(out.Sampling()), static_cast<long long>(in.Sampling()));
  for (int i = 0; i < out.Channels(); ++i) {
    const chan& c = *out.Chan(i);
    EXPECT_EQ(c.Channel(), i + 1);
    EXPECT_EQ(c.File(), dir / ("out." + std::to_string(i + 1)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, RoundTrips,
    ::testing::Values(
        RoundTrip{"the whole recording", {}},
        RoundTrip{"channels by name and number", {"--channels", "W,T,1"}},
        RoundTrip{"a cut by indices", {"--from", "2", "--to", "5"}},
        RoundTrip{"a cut by instants", {"--from", "1 jan 2000 0:0:25", "--count", "4"}},
        RoundTrip{"past every stretch but X", {"--from", "7", "--channels", "T,E,X"}},
        RoundTrip{"a window where only markers are left", {"--from", "7", "--channels", "T,W"}},
        RoundTrip{"one row", {"--from=4", "--count=1"}}, RoundTrip{"no rows", {"--from", "10"}}));

// Without options each stored stretch is copied as it is, byte for byte, and the header
// differs from the input's only in its file keys.
TEST(Copy, WithoutOptionsKeepsEveryByte) {
  TempDir dir;
  writeRecording(dir);
  ASSERT_EQ(vqrcp(dir, {"rec.vqr", "out"}).exitCode, 0);
  auto expected = recordings::fields(dir / "rec");
  for (int n = 1; n <= 4; ++n)
    expected = recordings::with(expected, "channel " + std::to_string(n) + " file",
                                "out." + std::to_string(n));
  EXPECT_EQ(recordings::fields(dir / "out"), expected);
  for (const char* n : {".1", ".2", ".4"})
    EXPECT_EQ(readFile(dir / (std::string("out") + n)), readFile(dir / (std::string("rec") + n)));
  EXPECT_FALSE(testing_support::fileExists(dir / "out.3"));  // E stores nothing
}

// Channels that share a number are numbered 1.. in file order; their samples stay theirs.
TEST(Copy, RenumbersChannelsThatShareANumber) {
  TempDir dir;
  recordings::Recording recording;
  recording.channels = {recordings::channel(5, vqr_code::f4, 0, {1, 2}, "A"),
                        recordings::channel(5, vqr_code::f4, 0, {3, 4}, "B")};
  // The library keeps the numbers apart by writing the files one by one.
  ASSERT_FALSE(recordings::write(dir / "rec", recording));
  using data_files::key;
  writeFile(dir / "rec.vqr",
            data_files::header(key("file", "rec"),
                               {key("channel", 5) + key("code", "f4") + key("length", 2) +
                                    key("name", "A") + key("file", "a.bin"),
                                key("channel", 5) + key("code", "f4") + key("length", 2) +
                                    key("name", "B") + key("file", "b.bin")}));
  writeFile(dir / "a.bin", data_files::floats({1, 2}));
  writeFile(dir / "b.bin", data_files::floats({3, 4}));
  ASSERT_EQ(vqrcp(dir, {"rec", "out"}).exitCode, 0);
  ivqr out(dir / "out");
  ASSERT_EQ(out.Channels(), 2);
  EXPECT_EQ(out.Chan(0)->Channel(), 1);
  EXPECT_EQ(out.Chan(0)->Name(), "A");
  EXPECT_EQ(out.Chan(1)->Channel(), 2);
  EXPECT_EQ(readFile(dir / "out.2"), data_files::floats({3, 4}));
}

TEST(Move, PutsTheRecordingUnderItsNewNameAndRemovesTheOld) {
  TempDir dir;
  writeRecording(dir);
  const auto values = recordings::values(dir / "rec");
  const std::string bytes = readFile(dir / "rec.2");
  const auto result = vqrcp(dir, {"rec", "new", "--move"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(recordings::values(dir / "new"), values);
  EXPECT_EQ(readFile(dir / "new.2"), bytes);
  const std::vector<std::string> names = testing_support::namesIn(dir.path());
  EXPECT_EQ(names, (std::vector<std::string>{"new.1", "new.2", "new.4", "new.vqr"}));
}

struct RefusalCase {
  const char* label;
  std::function<void(const TempDir&)> prepare;  // after the recording "rec" is written
  std::vector<std::string> args;
  std::string message;  // after "vqrcp: "
};

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

// One line on standard error, exit status 1, and every file as it was.
TEST_P(Refusals, MakeAndChangeNothing) {
  TempDir dir;
  writeRecording(dir);
  if (GetParam().prepare) GetParam().prepare(dir);
  refusal_checks::expectRefused(dir, VQRCP_PATH, "vqrcp", GetParam().args, GetParam().message);
}

void nothing(const TempDir&) {}

INSTANTIATE_TEST_SUITE_P(
    Inputs, Refusals,
    ::testing::Values(
        RefusalCase{"missing",
                    nothing,
                    {"gone", "out"},
                    "gone.vqr: its header file cannot be opened (missing, unreadable or not a "
                    "regular file)"},
        RefusalCase{
            "copied by hand",
            [](const TempDir& dir) { writeFile(dir / "copy.vqr", readFile(dir / "rec.vqr")); },
            {"copy", "out"},
            "copy.vqr: its [info] file key names another data file (copied or renamed "
            "by hand: vqredit --fix-name repairs it)"},
        RefusalCase{
            "unknown channel", nothing, {"rec", "out", "--channels", "X,Q"}, "Unknown channel : Q"},
        RefusalCase{"a channel chosen twice",
                    nothing,
                    {"rec", "out", "--channels", "X,2,1"},
                    "Channel chosen twice : 1"},
        RefusalCase{"a sample file missing",
                    [](const TempDir& dir) { ::unlink((dir / "rec.2").c_str()); },
                    {"rec", "out"},
                    "rec: channel 2: its sample file rec.2 is missing"},
        RefusalCase{"a sample file too short",
                    [](const TempDir& dir) { writeFile(dir / "rec.4", "12345678"); },
                    {"rec", "out", "--from", "1"},
                    "rec: channel 4: its sample file rec.4 is shorter than its header says"},
        // Refused as vqr2sec and vqrdump refuse it, although the window holds none of it.
        RefusalCase{"a sample file too short outside the window",
                    [](const TempDir& dir) { writeFile(dir / "rec.4", "12345678"); },
                    {"rec", "out", "--from", "5"},
                    "rec: channel 4: its sample file rec.4 is shorter than its header says"},
        RefusalCase{"a FIFO for a sample file",
                    [](const TempDir& dir) {
                      ::unlink((dir / "rec.1").c_str());
                      ::mkfifo((dir / "rec.1").c_str(), 0600);
                    },
                    {"rec", "out"},
                    "rec: channel 1: its sample file rec.1 is not a regular file"}));

INSTANTIATE_TEST_SUITE_P(
    Outputs, Refusals,
    ::testing::Values(
        RefusalCase{"the input itself",
                    nothing,
                    {"rec", "rec"},
                    "The output would overwrite a file of the input : rec.vqr"},
        RefusalCase{"the input itself, moved",
                    nothing,
                    {"rec", "./rec", "--move"},
                    "The output would overwrite a file of the input : ./rec.vqr"},
        RefusalCase{"a sample file of the input under another name",
                    [](const TempDir& dir) {
                      ASSERT_EQ(::link((dir / "rec.2").c_str(), (dir / "out.1").c_str()), 0);
                    },
                    {"rec", "out"},
                    "The output would overwrite a file of the input : out.1"},
        RefusalCase{"a sample file of the input that the old output's header names",
                    [](const TempDir& dir) {
                      ASSERT_EQ(::link((dir / "rec.4").c_str(), (dir / "out.9").c_str()), 0);
                      using data_files::key;
                      writeFile(dir / "out.vqr",
                                data_files::header(key("file", "out"),
                                                   {key("channel", 9) + key("code", "u4") +
                                                    key("file", "out.9")}));
                    },
                    {"rec", "out", "--channels", "T"},
                    "The output would overwrite a file of the input : out.9"},
        RefusalCase{"a sample file of the input under the output's lock name",
                    [](const TempDir& dir) {
                      ASSERT_EQ(::link((dir / "rec.2").c_str(), (dir / "out.vqr.lock").c_str()), 0);
                    },
                    {"rec", "out"},
                    "The output would overwrite a file of the input : out.vqr.lock"},
        RefusalCase{"a directory in the way",
                    [](const TempDir& dir) { ::mkdir((dir / "out.2").c_str(), 0700); },
                    {"rec", "out"},
                    "A directory is in the way of the output : out.2"},
        RefusalCase{"a missing directory",
                    nothing,
                    {"rec", "no/out"},
                    "Not a name a data file can have (a missing directory, white space a "
                    "header cannot keep, a control character or too long) : no/out"}));

// Another writer of the output holds its lock: the copy waits for nothing.
TEST(Lock, HeldByAnotherWriterRefusesTheCopy) {
  TempDir dir;
  writeRecording(dir);
  const int fd = ::open((dir / "out.vqr.lock").c_str(), O_RDONLY | O_CREAT, 0666);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  const auto before = recordings::snapshot(dir);
  const auto result = vqrcp(dir, {"rec", "out"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "vqrcp: out.vqr: another run holds its lock out.vqr.lock\n");
  EXPECT_EQ(recordings::snapshot(dir), before);
  ::close(fd);
}

}  // namespace
