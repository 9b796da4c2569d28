// vqrdump FILE --csv: the samples, one row per grid index.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "datafile/vqr.h"
#include "support/case_names.h"
#include "support/test_support.h"
#include "vqrdump/dump_fixture.h"

namespace {

using testing_support::case_printing::operator<<;

using dump_test::vqrdump;
using testing_support::TempDir;
using testing_support::writeFile;

using dump_test::joined;
using dump_test::recordingRows;

std::string rows(int first, int end) { return dump_test::recordingCsv(first, end); }

TEST(Csv, WholeRecording) {
  TempDir dir;
  dump_test::writeRecording(dir, "rec");
  auto result = vqrdump(dir, {"rec.vqr", "--csv"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, rows(0, 3));
}

struct RangeCase {
  std::vector<std::string> options;
  int first, last;  // rows of recordingRows expected
  auto fields() const { return std::tie(options); }
};

class CsvRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(CsvRange, RowsStayInsideTheGrid) {
  TempDir dir;
  dump_test::writeRecording(dir, "rec");
  auto result = vqrdump(dir, joined({"rec", "--csv"}, GetParam().options));
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, rows(GetParam().first, GetParam().last));
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, CsvRange,
    ::testing::Values(RangeCase{{"--from", "1"}, 1, 3}, RangeCase{{"--count", "2"}, 0, 2},
                      RangeCase{{"--from", "1", "--count", "1"}, 1, 2},
                      RangeCase{{"--count", "1", "--from", "2"}, 2, 3},
                      RangeCase{{"--from", "2", "--count", "100"}, 2, 3},
                      RangeCase{{"--from", "3"}, 0, 0}, RangeCase{{"--from", "2147483647"}, 0, 0},
                      RangeCase{{"--count", "0"}, 0, 0},
                      RangeCase{{"--from", "1", "--count", "2147483647"}, 1, 3}));

// Names with a comma or quotes are quoted, inner quotes doubled.
TEST(Csv, HeaderFieldsAreQuoted) {
  TempDir dir;
  writeFile(dir / "q.vqr", dump_test::header("q", "01.01.2000 00:00:00", "1s",
                                             {{1, "f4", 0, 0, "a,b", ""},
                                              {2, "f4", 0, 0, "say \"hi\"", ""},
                                              {3, "f4", 0, 0, "plain text", ""}}));
  auto result = vqrdump(dir, {"q", "--csv"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "time,\"a,b\",\"say \"\"hi\"\"\",plain text\n");
}

// With --exact every field reads back, in the C locale, to exactly the double that the
// library reads.
TEST(Csv, ExactNumbersRoundTrip) {
  const std::vector<float> values = {0.1f, -1e-30f, 3.3e37f, 123456.789f, 1.0f / 3.0f};
  TempDir dir;
  writeFile(dir / "n.vqr", dump_test::header("n", "01.01.2000 00:00:00", "1s",
                                             {{1, "f4", 0, 5, "v", "", " scale{3}\n"}}));
  writeFile(dir / "n.1", dump_test::f4(values));
  auto result = vqrdump(dir, {"n", "--csv", "--exact"});
  ASSERT_EQ(result.exitCode, 0) << result.err;

  ivqr file(dir / "n");
  std::vector<double> expected(values.size());
  ASSERT_EQ(file.read(1, 5, expected.data(), 0), vqr_status::ok);
  std::istringstream lines(result.out);
  std::string line;
  std::getline(lines, line);
  for (double value : expected) {
    ASSERT_TRUE(std::getline(lines, line));
    const std::string field = line.substr(line.find(',') + 1);
    EXPECT_EQ(std::strtod(field.c_str(), nullptr), value) << field;
  }
}

// By default a field has the digits of its stored sample: read as a double and stored
// again through the channel's code and calibration it gives the same sample, and no
// shorter text does. Integer samples are rounded half up when stored, so the third
// channel's 273.45 (a step of 0.1 above 273.15 + 0.2) is stored as the same sample as
// 273.4, and 0.05 as 0. --exact prints the calibrated double itself.
TEST(Csv, DefaultDigitsAreTheSamples) {
  TempDir dir;
  writeFile(dir / "d.vqr",
            dump_test::header("d", "01.01.2000 00:00:00", "1s",
                              {{1, "u2", 0, 3, "u", "", " scale{0.01}\n"},
                               {2, "f4", 0, 3, "f", ""},
                               {3, "u3", 0, 3, "t", "", " scale{0.1}\n base{273.15}\n"}}));
  writeFile(dir / "d.1", dump_test::u2({32767 + 785, 32767 + 15642, 32767}));
  writeFile(dir / "d.2", dump_test::f4({3.16f, 21.37f, -1e-30f}));
  writeFile(dir / "d.3", data_files::stored({8388607 + 3, 8388607 - 2731, 8388607 + 1}, 3));
  auto result = vqrdump(dir, {"d", "--csv"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out,
            "time,u,f,t\n"
            "2000-01-01T00:00:00,7.85,3.16,273.4\n"
            "2000-01-01T00:00:01,156.42,21.37,0\n"
            "2000-01-01T00:00:02,0,-1e-30,273.2\n");
  auto exact = vqrdump(dir, {"d", "--csv", "--exact", "--channels", "1,2", "--count", "2"});
  ASSERT_EQ(exact.exitCode, 0) << exact.err;
  EXPECT_EQ(exact.out,
            "time,u,f\n"
            "2000-01-01T00:00:00,7.8500000000000005,3.1600000858306885\n"
            "2000-01-01T00:00:01,156.42000000000002,21.3700008392334\n");
}

// --defined-only leaves out the rows where every chosen channel is undefined, whatever
// the reason: outside its stretch, a marker, a channel without samples.
TEST(Csv, DefinedOnlyLeavesOutEmptyRows) {
  TempDir dir;
  dump_test::writeRecording(dir, "rec");
  const auto rows = [&](const std::vector<std::string>& options) {
    auto result = vqrdump(dir, dump_test::joined({"rec", "--csv", "--defined-only"}, options));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out;
  };
  EXPECT_EQ(rows({}), dump_test::recordingCsv(0, 3));
  EXPECT_EQ(rows({"--channels", "X"}),
            "time,X\n2000-01-01T00:00:00,12.5\n2000-01-01T00:00:10,13\n");
  EXPECT_EQ(rows({"--channels", "T", "--from", "2"}), "time,T\n2000-01-01T00:00:20,-3.5\n");
  EXPECT_EQ(rows({"--channels", "3"}), "time,3\n");
  EXPECT_EQ(rows({"--channels", "3,X", "--from", "2"}), "time,3,X\n");
}

// A grid longer than one read block: the rows at the block seams stay in place, and
// channels with different offsets stay in their columns.
TEST(Csv, LongFileAcrossBlocks) {
  const int length = 70000;
  std::vector<std::uint16_t> first, second;
  for (int i = 0; i < length; ++i) first.push_back(static_cast<std::uint16_t>(32767 + i % 1000));
  for (int i = 0; i < length - 1; ++i)
    second.push_back(static_cast<std::uint16_t>(32767 - i % 500));
  TempDir dir;
  writeFile(dir / "long.vqr",
            dump_test::header("long", "01.01.2000 00:00:00", "1s",
                              {{1, "u2", 0, length, "a", ""}, {2, "u2", 1, length - 1, "b", ""}}));
  writeFile(dir / "long.1", dump_test::u2(first));
  writeFile(dir / "long.2", dump_test::u2(second));
  auto result = vqrdump(dir, {"long", "--csv"});
  ASSERT_EQ(result.exitCode, 0) << result.err;

  std::vector<std::string> lines;
  std::istringstream in(result.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(length + 1));
  EXPECT_EQ(lines[1], "2000-01-01T00:00:00,0,");
  for (int k : {65535, 65536, 65537, length - 1}) {
    const std::string values =
        "," + std::to_string(k % 1000) + "," + std::to_string(-((k - 1) % 500));
    const std::string& line = lines[static_cast<std::size_t>(k) + 1];
    EXPECT_EQ(line.substr(line.find(',')), values) << "index " << k;
  }
  EXPECT_EQ(lines[65537 + 1].substr(0, 19), "2000-01-01T18:12:17");
}

TEST(Csv, MissingChannelIsAnError) {
  TempDir dir;
  dump_test::writeRecording(dir, "rec");
  std::remove((dir / "rec.2").c_str());
  auto result = vqrdump(dir, {"rec", "--csv"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "vqrdump: rec: channel 2: its sample file rec.2 is missing\n");
  EXPECT_EQ(result.out, "");
}

// A "txt" channel that stores samples cannot give them: every mode that reads samples
// refuses it before any output, as it refuses a short sample file, and the description
// names it.
TEST(Csv, ChannelWithoutStoredFormIsRefusedBeforeAnyOutput) {
  TempDir dir;
  writeFile(dir / "t.vqr",
            dump_test::header("t", "01.01.2000 00:00:00", "1s",
                              {{1, "u2", 0, 2, "a", ""}, {2, "txt", 0, 2, "note", ""}}));
  writeFile(dir / "t.1", dump_test::u2({1, 2}));
  writeFile(dir / "t.2", "abcd");
  const std::string line = "vqrdump: t: channel 2: its code txt has no stored form\n";
  for (const std::vector<std::string>& mode : std::vector<std::vector<std::string>>{
           {"--csv"}, {"--stats"}, {"--stats", "--json"}, {"--plot", "p.svg"}}) {
    auto result = vqrdump(dir, joined({"t"}, mode));
    EXPECT_EQ(result.exitCode, 1) << mode[0];
    EXPECT_EQ(result.err, line) << mode[0];
    EXPECT_EQ(result.out, "") << mode[0];
  }
  EXPECT_FALSE(testing_support::fileExists(dir / "p.svg"));
  auto described = vqrdump(dir, {"t"});
  EXPECT_EQ(described.exitCode, 1);
  EXPECT_EQ(described.err, line);
  EXPECT_NE(described.out.find("note"), std::string::npos);
  // The channel before it is read as ever.
  EXPECT_EQ(vqrdump(dir, {"t", "--csv", "--channels", "1"}).exitCode, 0);
}

struct ColumnsCase {
  std::vector<std::string> options;
  std::string expected;
  auto fields() const { return std::tie(options); }
};

class CsvColumns : public ::testing::TestWithParam<ColumnsCase> {};

// --channels chooses the columns and their order, --units adds the units to the names,
// --time the form of the time column.
TEST_P(CsvColumns, ChosenColumnsAndForms) {
  TempDir dir;
  dump_test::writeRecording(dir, "rec");
  auto result = vqrdump(dir, joined({"rec", "--csv"}, GetParam().options));
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Columns, CsvColumns,
    ::testing::Values(ColumnsCase{{"--units"},
                                  "time,X [nT],T [degC],3\n" + recordingRows[0] + "\n" +
                                      recordingRows[1] + "\n" + recordingRows[2] + "\n"},
                      ColumnsCase{{"--channels", "T,1", "--count", "2"},
                                  "time,T,X\n2000-01-01T00:00:00,,12.5\n"
                                  "2000-01-01T00:00:10,21.75,13\n"},
                      ColumnsCase{{"--channels=2,2", "--units", "--from", "1", "--count", "1"},
                                  "time,T [degC],T [degC]\n2000-01-01T00:00:10,21.75,21.75\n"},
                      ColumnsCase{{"--channels", "3", "--time", "iso"},
                                  "time,3\n2000-01-01T00:00:00,\n2000-01-01T00:00:10,\n"
                                  "2000-01-01T00:00:20,\n"},
                      ColumnsCase{{"--channels", "X", "--time", "epoch", "--from", "1"},
                                  "time,X\n946684810.000000,13\n946684820.000000,\n"}));

struct UnknownCase {
  std::string list;
  std::string shown;
  auto fields() const { return std::tie(list); }
};

class UnknownChannel : public ::testing::TestWithParam<UnknownCase> {};

// An entry that names no channel is an error of the request (exit 1), named in the
// message; digits only always mean a number, so a name of digits cannot be chosen by name.
TEST_P(UnknownChannel, NamedInTheMessage) {
  TempDir dir;
  dump_test::writeRecording(dir, "rec");
  for (const char* mode : {"--csv", "--stats", "--json"}) {
    auto result = vqrdump(dir, {"rec", mode, "--channels", GetParam().list});
    EXPECT_EQ(result.exitCode, 1) << mode;
    EXPECT_EQ(result.out, "") << mode;
    EXPECT_EQ(result.err, "vqrdump: Unknown channel : " + GetParam().shown + "\n") << mode;
  }
}

INSTANTIATE_TEST_SUITE_P(Entries, UnknownChannel,
                         ::testing::Values(UnknownCase{"1,Y", "Y"}, UnknownCase{"4", "4"},
                                           UnknownCase{"x", "x"}, UnknownCase{" X", " X"},
                                           UnknownCase{"99999999999", "99999999999"},
                                           UnknownCase{"T,3,0", "0"}));

// A sample file that cannot give the samples its header declares: shorter than the
// stretch (as a file that did not reach the disk before a crash comes back), or a kind
// of file whose reading would wait for ever. Each is an error within a generous timeout.
struct DamagedCase {
  const char* label;
  std::function<void(const std::string& path)> damage;
  const char* problem;
};

class DamagedSampleFile : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedSampleFile, IsAnErrorAtOnce) {
  TempDir dir;
  dump_test::writeRecording(dir, "rec");
  GetParam().damage(dir / "rec.2");
  std::vector<std::string> command{"/usr/bin/timeout", "60"};
  for (const std::string& word : testing_support::commandFor(dump_test::vqrdumpPath()))
    command.push_back(word);
  command.insert(command.end(), {"rec", "--csv"});
  auto result = testing_support::runCommand(command, dir.path());
  EXPECT_EQ(result.exitCode, 1) << "124: the run hung";
  EXPECT_EQ(result.err, std::string("vqrdump: rec: channel 2: ") + GetParam().problem + "\n");
  EXPECT_EQ(result.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DamagedSampleFile,
    ::testing::Values(DamagedCase{"OneByteShort",
                                  [](const std::string& p) { std::filesystem::resize_file(p, 7); },
                                  "its sample file rec.2 is shorter than its header says"},
                      DamagedCase{"Empty",
                                  [](const std::string& p) { std::filesystem::resize_file(p, 0); },
                                  "its sample file rec.2 is shorter than its header says"},
                      DamagedCase{"Fifo",
                                  [](const std::string& p) {
                                    std::remove(p.c_str());
                                    ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
                                  },
                                  "its sample file rec.2 is not a regular file"},
                      DamagedCase{"CharacterDevice",
                                  [](const std::string& p) {
                                    std::remove(p.c_str());
                                    std::filesystem::create_symlink("/dev/zero", p);
                                  },
                                  "its sample file rec.2 is not a regular file"}),
    testing_support::namedBy(&DamagedCase::label));

TEST(Csv, FullStandardOutputIsAnError) {
  TempDir dir;
  dump_test::writeRecording(dir, "rec");
  std::vector<std::string> command{"/bin/sh", "-c", "exec \"$@\" rec --csv >/dev/full", "sh"};
  for (const std::string& word : testing_support::commandFor(dump_test::vqrdumpPath()))
    command.push_back(word);
  auto result = testing_support::runCommand(command, dir.path());
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "Error writing standard output\n");
}

}  // namespace
