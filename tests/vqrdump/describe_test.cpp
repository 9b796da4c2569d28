// vqrdump FILE: the header's description and the check of the sample files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

#include "support/case_names.h"
#include "support/test_support.h"
#include "vqrdump/dump_fixture.h"

namespace {

using testing_support::case_printing::operator<<;

using dump_test::vqrdump;
using testing_support::TempDir;
using testing_support::writeFile;

// The [info] fields of a header that gives none of them.
const std::string defaultInfo =
    "version    100\n"
    "site       -\n"
    "latitude   -\n"
    "longitude  -\n"
    "height     -\n"
    "comment    -\n";

// Expected output for the recording that writeRecording makes, shared by the name tests and the
// sample file faults. The length is the largest offset plus length: X ends at 0 + 3, T at 1 + 2,
// so 3. The end is the time of the last grid index, not one step past it: 2 steps of 10s give
// 00:00:20. A channel that stores nothing shows "none" as its stretch.
const std::string recordingDescription =
    "file       rec.vqr\n" + defaultInfo +
    "start      2000-01-01T00:00:00\n"
    "sampling   10s\n"
    "length     3\n"
    "end        2000-01-01T00:00:20\n"
    "channels   3\n"
    "\n"
    "number  name  unit  code  stored  scale  sensitivity  base  rotation  delay  sample file\n"
    "1       X     nT    u2    0..2    0.5    1            0     0         0s     rec.1\n"
    "2       T     degC  f4    1..2    1      1            0     0         0s     rec.2\n"
    "3       -     -     f4    none    1      1            0     0         0s     rec.3\n";

// The name may be given with or without its extension, in any letter case.
class DescribeRecording : public ::testing::TestWithParam<const char*> {};

TEST_P(DescribeRecording, PrintsGridAndChannelTable) {
  TempDir dir;
  dump_test::writeRecording(dir, "rec");
  auto result = vqrdump(dir, {GetParam()});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, recordingDescription);
}

// The header on disk is rec.vqr in all three cases, and the "file" line is expected to show that
// name whichever spelling was given.
INSTANTIATE_TEST_SUITE_P(Names, DescribeRecording, ::testing::Values("rec", "rec.vqr", "rec.VQR"));

TEST(Describe, FileWithoutChannelsHasAnEmptyGrid) {
  TempDir dir;
  // The header's date is day first, so 02.03.2024 comes out as 2024-03-02, and the half second is
  // kept. Without channels there is no last index, so the end is "none", and the output stops
  // after the channel count with no table heading.
  writeFile(dir / "empty.vqr", dump_test::header("empty", "02.03.2024 04:05:06.5", "1.5s", {}));
  auto result = vqrdump(dir, {"empty"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "file       empty.vqr\n" + defaultInfo +
                            "start      2024-03-02T04:05:06.5\n"
                            "sampling   1.5s\n"
                            "length     0\n"
                            "end        none\n"
                            "channels   0\n");
}

// Every field of the header: multi-line comments keep their lines, indented under the
// first; the calibration, rotation and delay of each channel; a sample file in a
// subdirectory of the header's directory.
TEST(Describe, EveryHeaderField) {
  TempDir dir;
  // Written out by hand to set every field. The channel's stretch starts at 2 and has 2 samples,
  // so it shows as 2..3 and the grid has 4 indices; the end is 3 steps of 90s after the start,
  // 06:04:30.25. The newline that closes the first comment must not add an empty line to the
  // output.
  writeFile(dir / "full.vqr",
            "#vqrTXT0\n[info]\n version{101}\n date{21.11.2023 06:00:00.25}\n sampling{1m 30s}\n"
            " site{Hill top}\n latitude{52.5N}\n longitude{13.4E}\n height{34 m}\n"
            " comment*{first line\nsecond line\n}\n file{full}\n"
            "[channel]\n channel{4}\n name{Z}\n unit{nT}\n code{u3}\n offset{2}\n length{2}\n"
            " scale{0.25}\n sensitivity{-2}\n base{1e-7}\n rotation{12.5}\n delay{1.5s}\n"
            " comment*{fluxgate\nrecalibrated}\n file{data/z.bin}\n[]\n");
  mkdir((dir / "data").c_str(), 0755);
  // Two u3 samples take 3 bytes each, so 6 bytes are just enough for the size check. Their values
  // don't matter, as the description prints none of them.
  writeFile(dir / "data/z.bin", "123456");
  auto result = vqrdump(dir, {"full"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out,
            "file       full.vqr\n"
            "version    101\n"
            "site       Hill top\n"
            "latitude   52.5N\n"
            "longitude  13.4E\n"
            "height     34 m\n"
            "comment    first line\n"
            "           second line\n"
            "start      2023-11-21T06:00:00.25\n"
            "sampling   1m 30s\n"
            "length     4\n"
            "end        2023-11-21T06:04:30.25\n"
            "channels   1\n"
            "\n"
            "number  name  unit  code  stored  scale  sensitivity  base   rotation  delay  "
            "sample file\n"
            "4       Z     nT    u3    2..3    0.25   -2           1e-07  12.5      1.5s   "
            "data/z.bin\n"
            "\n"
            "channel 4 comment  fluxgate\n"
            "                   recalibrated\n");
}

// The columns widen to their longest cell; the stretch is the header's offset and length,
// and the grid's length is the largest channel end.
TEST(Describe, WideCellsAndOffsetStretch) {
  TempDir dir;
  // Channel 12 comes before 7 in the header, and the table keeps that order instead of sorting by
  // number. The grid is 1000 + 5 = 1005 long, so it ends 1004 minutes after the start, at 16:44. A
  // single sample shows as 0..0.
  writeFile(dir / "w.vqr", dump_test::header("w", "01.01.2000 00:00:00", "1m",
                                             {{12, "u4", 1000, 5, "long name", "m/s^2"},
                                              {7, "u3", 0, 1, "Z", "V"}}));
  // Five u4 samples of 4 bytes, and below one u3 sample of 3 bytes: the sizes the header declares.
  // One byte less would turn the exit status into 1.
  writeFile(dir / "w.12", std::string(20, '\0'));
  writeFile(dir / "w.7", std::string(3, '\0'));
  auto result = vqrdump(dir, {"w"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out,
            "file       w.vqr\n" + defaultInfo +
                "start      2000-01-01T00:00:00\n"
                "sampling   1m\n"
                "length     1005\n"
                "end        2000-01-01T16:44:00\n"
                "channels   2\n"
                "\n"
                "number  name       unit   code  stored      scale  sensitivity  base  rotation  "
                "delay  sample file\n"
                "12      long name  m/s^2  u4    1000..1004  1      1            0     0         "
                "0s     w.12\n"
                "7       Z          V      u3    0..0        1      1            0     0         "
                "0s     w.7\n");
}

// The calibration's numbers as the shortest texts that read back to the same doubles,
// whatever digits the header wrote: 0.005, not 0.0050000000000000001.
TEST(Describe, CalibrationAsShortestTexts) {
  TempDir dir;
  // The length is 0, so the stretch is "none" and no n.1 has to be written. 0.30000000000000004
  // keeps its 17 digits because it is a different double from 0.3, while -1.5e+06 and 1E-3 become
  // -1500000 and 0.001.
  writeFile(dir / "n.vqr", dump_test::header("n", "01.01.2000 00:00:00", "1s",
                                             {{1, "u2", 0, 0, "a", "",
                                               " scale{0.0050000000000000001}\n"
                                               " sensitivity{0.30000000000000004}\n"
                                               " base{-1.5e+06}\n rotation{1E-3}\n"}}));
  auto result = vqrdump(dir, {"n"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("\n1       a     -     u2    none    0.005  0.30000000000000004  "
                            "-1500000  0.001     0s     n.1\n"),
            std::string::npos)
      << result.out;
}

// --channels picks and orders the table's rows; the header fields stay whole.
TEST(Describe, ChosenChannelsInTheirOrder) {
  TempDir dir;
  dump_test::writeRecording(dir, "rec");
  // The list mixes a number and a name, and its order is the reverse of the header's.
  auto result = vqrdump(dir, {"rec", "--channels", "3,X"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const std::string out = result.out;
  // The count is still that of the header's channels, not of the two chosen.
  EXPECT_NE(out.find("channels   3\n"), std::string::npos);
  // Starting the searched text at the end of the heading proves that channel 3 is the first row,
  // with X directly after it.
  EXPECT_NE(out.find("sample file\n3       -     -     f4    none    1      1            0     "
                     "0         0s     rec.3\n1       X     nT    u2    0..2    0.5    1      "
                     "      0     0         0s     rec.1\n"),
            std::string::npos)
      << out;
}

struct TimeCase {
  const char* form;
  const char* start;
  const char* end;
  auto fields() const { return std::tie(form, start, end); }
};

class DescribeTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(DescribeTime, StartAndEndInTheChosenForm) {
  TempDir dir;
  dump_test::writeRecording(dir, "rec");
  auto result = vqrdump(dir, {"rec", "--time", GetParam().form});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // The label with its padding and the closing newline pin the whole line, so extra digits after
  // the time would fail.
  EXPECT_NE(result.out.find(std::string("start      ") + GetParam().start + "\n"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find(std::string("end        ") + GetParam().end + "\n"), std::string::npos)
      << result.out;
}

// The native and epoch forms carry six decimals even for whole seconds, while iso drops a zero
// fraction. Each end is 20 seconds after its start: 946684800 + 20 = 946684820.
INSTANTIATE_TEST_SUITE_P(
    Forms, DescribeTime,
    ::testing::Values(TimeCase{"native", "01.01.2000 00:00:00.000000",
                               "01.01.2000 00:00:20.000000"},
                      TimeCase{"iso", "2000-01-01T00:00:00", "2000-01-01T00:00:20"},
                      TimeCase{"epoch", "946684800.000000", "946684820.000000"}));

// What breaks a channel's sample file, and the reason each mode reports for it.
struct FaultCase {
  // Also the source of the test's name, so it has to stay unique in the table after its other
  // characters become underscores.
  const char* what;
  std::function<void(const TempDir&)> spoil;  // applied to the recording "rec"
  // Without the closing newline, which the tests add.
  const char* line;                           // "" when the files are fine
  auto fields() const { return std::tie(what, line); }
};

// The result of the removal is ignored. The cases that put something else in the file's place call
// this first, because mkdir, mkfifo and symlink fail on a name that exists.
void removeFile(const TempDir& dir, const char* name) { std::remove((dir / name).c_str()); }

// The cases work on rec.2, whose two f4 samples need 8 bytes: 7 are too short, 9 are accepted and
// the extra byte is ignored.
const FaultCase faultCases[] = {
    {"missing", [](const TempDir& d) { removeFile(d, "rec.2"); },
     "vqrdump: rec: channel 2: its sample file rec.2 is missing"},
    {"directory",
     [](const TempDir& d) {
       removeFile(d, "rec.2");
       mkdir((d / "rec.2").c_str(), 0755);
     },
     "vqrdump: rec: channel 2: its sample file rec.2 is not a regular file"},
    // A FIFO is never opened: a reader would wait for a writer forever.
    {"fifo",
     [](const TempDir& d) {
       removeFile(d, "rec.2");
       mkfifo((d / "rec.2").c_str(), 0644);
     },
     "vqrdump: rec: channel 2: its sample file rec.2 is not a regular file"},
    {"device",
     [](const TempDir& d) {
       removeFile(d, "rec.2");
       // The link is followed to what it points at, so the kind of the target decides. Reading
       // this one would never reach an end.
       symlink("/dev/zero", (d / "rec.2").c_str());
     },
     "vqrdump: rec: channel 2: its sample file rec.2 is not a regular file"},
    {"short", [](const TempDir& d) { writeFile(d / "rec.2", std::string(7, '\0')); },
     "vqrdump: rec: channel 2: its sample file rec.2 is shorter than its header says"},
    {"longer", [](const TempDir& d) { writeFile(d / "rec.2", std::string(9, '\0')); }, ""},
    {"symlink to a regular file",
     [](const TempDir& d) {
       std::rename((d / "rec.2").c_str(), (d / "real.2").c_str());
       // The relative target is resolved from the link's own directory, so it finds the renamed
       // file with all its bytes, and the channel counts as sound.
       symlink("real.2", (d / "rec.2").c_str());
     },
     ""},
    // Channel 3 stores nothing: its sample file is never opened and need not exist.
    {"empty channel without its file", [](const TempDir&) {}, ""},
};

// Both tests below run on every entry of faultCases, so a new fault is checked in the description
// and in the sample modes alike.
class SampleFileFault : public ::testing::TestWithParam<FaultCase> {};

// The description is printed whole, each fault adds one line and makes the status 1.
TEST_P(SampleFileFault, DescriptionStillPrinted) {
  TempDir dir;
  dump_test::writeRecording(dir, "rec");
  GetParam().spoil(dir);
  const std::string line = GetParam().line;
  auto result = vqrdump(dir, {"rec"});
  EXPECT_EQ(result.exitCode, line.empty() ? 0 : 1);
  EXPECT_EQ(result.err, line.empty() ? "" : line + "\n");
  // The same text as for an undamaged recording: the table comes from the header, so a spoiled
  // sample file changes only the error output and the status.
  EXPECT_EQ(result.out, recordingDescription);
}

// The modes that read samples stop before any output.
TEST_P(SampleFileFault, SampleModesStopAtOnce) {
  TempDir dir;
  dump_test::writeRecording(dir, "rec");
  GetParam().spoil(dir);
  const std::string line = GetParam().line;
  for (const std::vector<std::string>& mode : std::vector<std::vector<std::string>>{
           {"--csv"}, {"--stats"}, {"--stats", "--json"}, {"--plot", "p.svg"}}) {
    auto result = vqrdump(dir, dump_test::joined({"rec"}, mode));
    EXPECT_EQ(result.exitCode, line.empty() ? 0 : 1) << mode[0];
    // For sound files only the exit status is checked here, and a successful --plot does leave its
    // p.svg behind.
    if (line.empty()) continue;
    EXPECT_EQ(result.err, line + "\n") << mode[0];
    EXPECT_EQ(result.out, "") << mode[0];
    EXPECT_FALSE(testing_support::fileExists(dir / "p.svg"));
  }
}

// GoogleTest doesn't accept spaces in test names, so "symlink to a regular file" becomes
// "symlink_to_a_regular_file".
INSTANTIATE_TEST_SUITE_P(Faults, SampleFileFault, ::testing::ValuesIn(faultCases),
                         [](const auto& info) {
                           std::string name = info.param.what;
                           // The cast matters because isalnum is undefined for a negative char.
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// Only the chosen channels are checked, and every fault is reported.
TEST(SampleFiles, EveryFaultOneLineAmongTheChosen) {
  TempDir dir;
  dump_test::writeRecording(dir, "rec");
  removeFile(dir, "rec.1");
  removeFile(dir, "rec.2");
  EXPECT_EQ(vqrdump(dir, {"rec"}).err,
            "vqrdump: rec: channel 1: its sample file rec.1 is missing\n"
            "vqrdump: rec: channel 2: its sample file rec.2 is missing\n");
  // Channel 2 is listed twice but reported once, and the missing file of channel 1 goes
  // unmentioned because it wasn't chosen.
  auto chosen = vqrdump(dir, {"rec", "--channels", "2,2,3"});
  EXPECT_EQ(chosen.exitCode, 1);
  EXPECT_EQ(chosen.err, "vqrdump: rec: channel 2: its sample file rec.2 is missing\n");
  // Channel 3 stores no samples, so this run succeeds although the files of both other channels
  // are gone.
  auto unaffected = vqrdump(dir, {"rec", "--csv", "--channels", "3"});
  EXPECT_EQ(unaffected.exitCode, 0) << unaffected.err;
}

}  // namespace
