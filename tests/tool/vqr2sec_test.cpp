// End-to-end runs of vqr2sec on inputs that it converts, also an output that spans several
// of its write chunks (chunk_borders_test.cpp holds the table of lengths around them).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "datafile/vqr.h"
#include "support/case_names.h"
#include "support/test_support.h"
#include "vqr2sec_fixture.h"

namespace {

using testing_support::case_printing::operator<<;

using testing_support::fileExists;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;
using namespace vqr2sec_test;

// Output values at the given positions, undefined everywhere else.
std::vector<float> placed(int length, const std::map<int, float>& values) {
  std::vector<float> out(static_cast<std::size_t>(length), undefined);
  for (const auto& [position, value] : values) out[static_cast<std::size_t>(position)] = value;
  return out;
}

struct GridCase {
  const char* label;
  const char* sampling;  // as written in the input header and printed back
  std::vector<float> input;
  const char* end3;
  int outLength;
  std::map<int, float> output;
};

class WorkedExample : public ::testing::TestWithParam<GridCase> {};

TEST_P(WorkedExample, OutputOnTheOneSecondGrid) {
  const GridCase& c = GetParam();
  TempDir dir;
  const int length = static_cast<int>(c.input.size());
  writeFile(dir / "in.vqr",
            inputHeader("in", date6, c.sampling, {{1, "f4", 0, length, "in.1", "X", "V", ""}}));
  writeFile(dir / "in.1", floatSamples(c.input));

  const auto result = runTool({dir / "in.vqr", dir / "out"});

  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
            fullOutput({dir / "in.vqr", c.sampling, length, {1}, date3, c.end3, dir / "out"}));
  EXPECT_EQ(readFile(dir / "out.vqr"), outputHeader("out", date6, c.outLength, {{"X", "V"}}));
  EXPECT_EQ(readFile(dir / "out.1"), floatSamples(placed(c.outLength, c.output)));
}

INSTANTIATE_TEST_SUITE_P(
    Samplings, WorkedExample,
    ::testing::Values(
        GridCase{"TenSeconds",
                 "10s",
                 {1.5f, 2.5f, 3.5f},
                 "01.01.2000 00:00:20.000",
                 21,
                 {{0, 1.5f}, {10, 2.5f}, {20, 3.5f}}},
        GridCase{"TwoAndAHalf",
                 "2.5s",
                 {1, 2, 3, 4},
                 "01.01.2000 00:00:07.500",
                 8,
                 {{0, 1}, {2, 2}, {5, 3}, {7, 4}}},
        GridCase{"HalfSecondLaterWins",
                 ".5s",
                 {1, 2, 3, 4},
                 "01.01.2000 00:00:01.500",
                 2,
                 {{0, 2}, {1, 4}}},
        GridCase{"ExactlyOneSecond",
                 "1s",
                 {-1, 0.25f, 1e6f},
                 "01.01.2000 00:00:02.000",
                 3,
                 {{0, -1}, {1, 0.25f}, {2, 1e6f}}},
        GridCase{"OneSample", "10s", {7}, date3.c_str(), 1, {{0, 7}}},
        GridCase{"OneMinute", "1m", {1, 2}, "01.01.2000 00:01:00.000", 61, {{0, 1}, {60, 2}}},
        GridCase{"UndefinedStaysUndefined",
                 "10s",
                 {1, undefined, 3},
                 "01.01.2000 00:00:20.000",
                 21,
                 {{0, 1}, {20, 3}}}),
    testing_support::namedBy(&GridCase::label));

struct NameCase {
  const char* label;
  const char* input;        // relative to the work directory
  const char* output;       // relative to the work directory
  const char* outFile;      // the output header's own "file" value
  const char* subdir = "";  // made first, when not empty
};

class Names : public ::testing::TestWithParam<NameCase> {};

// The input is found with or without ".vqr" (any letter case); the output name is a base
// name used as given, so an output named x.vqr gets the header x.vqr.vqr. The output's
// files land where the file system puts them ("\" and "C:" are parts of a file name
// there), its "file" keys hold what the format makes of the name ("\" ends a directory,
// "C:" is a drive), and the output reads back through its own name.
TEST_P(Names, InputAndOutputNames) {
  const NameCase& c = GetParam();
  TempDir dir;
  if (*c.subdir != '\0') std::filesystem::create_directory(dir / c.subdir);
  testing_support::writeFile(dir / "in.vqr",
                             inputHeader("in", date6, "10s", {{1, "u2", 0, 2, "in.1", "X", "V"}}));
  writeFile(dir / "in.1", rawSamples({32767, 32770}, 2));

  const auto result = testing_support::run(VQR2SEC_PATH, {c.input, c.output}, dir.path());

  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
            fullOutput({c.input, "10s", 2, {1}, date3, "01.01.2000 00:00:10.000", c.output}));
  const std::string base = dir / c.output;
  EXPECT_EQ(readFile(base + ".vqr"), outputHeader(c.outFile, date6, 11, {{"X", "V"}}));
  EXPECT_EQ(readFile(base + ".1"), floatSamples(placed(11, {{0, 0}, {10, 3}})));
  ivqr out(base + ".vqr");
  ASSERT_EQ(out.Status(), vqr_status::ok);
  ASSERT_EQ(out.Channels(), 1);
  EXPECT_EQ(out.Chan(0)->File(), base + ".1");
  std::vector<double> values(11);
  ASSERT_EQ(out.read(1, 11, values.data(), 0), vqr_status::ok);
  EXPECT_EQ(values[10], 3);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, Names,
    ::testing::Values(NameCase{"WithExtension", "in.vqr", "out", "out"},
                      NameCase{"WithoutExtension", "in", "out", "out"},
                      NameCase{"UpperCaseExtension", "in.VQR", "out", "out"},
                      NameCase{"OutputEndingInVqr", "in", "out.vqr", "out.vqr"},
                      NameCase{"DotSlash", "./in.vqr", "./out", "out"},
                      NameCase{"Backslash", "in", "a\\b", "b"},
                      NameCase{"DriveAndBackslash", "in", "C:a\\b", "b"},
                      NameCase{"BackslashBelowDirectory", "in", "sub/a\\b", "b", "sub"}),
    testing_support::namedBy(&NameCase::label));

// Every code is read through its calibration and written as a plain float; stretches a
// channel does not store, stored undefined markers and a channel without samples are
// undefined in the output.
TEST(SeveralChannels, CodesCalibrationsAndUnstoredStretches) {
  TempDir dir;
  writeFile(
      dir / "in.vqr",
      inputHeader("in", date6, "10s",
                  {{1, "u2", 0, 4, "in.1", "air temperature", "degC", " scale{0.5}\n base{10}\n"},
                   {2, "u3", 1, 2, "in.2", "level", "m", " sensitivity{2}\n"},
                   {3, "u4", 0, 4, "in.3", "counter", "", " scale{0.25}\n base{-1}\n"},
                   {4, "f4", 2, 2, "in.4", "pressure", "hPa",
                    " scale{2}\n base{100}\n rotation{90}\n delay{5s}\n comment*{x}\n"},
                   {5, "u2", 0, 0, "in.5", "empty", "none"}}));
  writeFile(dir / "in.1", rawSamples({32767, 32769, 0xFFFF, 32765}, 2));
  writeFile(dir / "in.2", rawSamples({8388610, 0xFFFFFF}, 3));
  writeFile(dir / "in.3", rawSamples({2147483647u, 2147483655u, 2147483643u, 0xFFFFFFFFu}, 4));
  writeFile(dir / "in.4", floatSamples({0.5f, 1.5f}));

  const auto result = runTool({dir / "in", dir / "out"});

  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(
      result.out,
      fullOutput(
          {dir / "in", "10s", 4, {1, 2, 3, 4, 5}, date3, "01.01.2000 00:00:30.000", dir / "out"}));
  EXPECT_EQ(readFile(dir / "out.vqr"), outputHeader("out", date6, 31,
                                                    {{"air temperature", "degC"},
                                                     {"level", "m"},
                                                     {"counter", ""},
                                                     {"pressure", "hPa"},
                                                     {"empty", "none"}}));
  EXPECT_EQ(readFile(dir / "out.1"), floatSamples(placed(31, {{0, 10}, {10, 11}, {30, 9}})));
  EXPECT_EQ(readFile(dir / "out.2"), floatSamples(placed(31, {{10, 6}})));
  EXPECT_EQ(readFile(dir / "out.3"), floatSamples(placed(31, {{0, -1}, {10, 1}, {20, -2}})));
  EXPECT_EQ(readFile(dir / "out.4"), floatSamples(placed(31, {{20, 101}, {30, 103}})));
  EXPECT_EQ(readFile(dir / "out.5"), floatSamples(placed(31, {})));
}

// Channels are taken by their place in the header, whatever their numbers: the data of
// the i-th channel goes to output channel i with that channel's name and unit.
TEST(ChannelsByPosition, AnyNumberingKeepsNamesWithTheirData) {
  TempDir dir;
  writeFile(dir / "in.vqr", inputHeader("in", date6, "10s",
                                        {{7, "f4", 0, 2, "a.s", "first", "A"},
                                         {0, "f4", 0, 2, "b.s", "second", "B"},
                                         {-3, "f4", 0, 2, "c.s", "third", "C"},
                                         {7, "f4", 0, 2, "d.s", "fourth", "D"}}));
  writeFile(dir / "a.s", floatSamples({1, 2}));
  writeFile(dir / "b.s", floatSamples({3, 4}));
  writeFile(dir / "c.s", floatSamples({5, 6}));
  writeFile(dir / "d.s", floatSamples({7, 8}));

  const auto result = runTool({dir / "in", dir / "out"});

  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(
      result.out,
      fullOutput(
          {dir / "in", "10s", 2, {7, 0, -3, 7}, date3, "01.01.2000 00:00:10.000", dir / "out"}));
  EXPECT_EQ(readFile(dir / "out.vqr"),
            outputHeader("out", date6, 11,
                         {{"first", "A"}, {"second", "B"}, {"third", "C"}, {"fourth", "D"}}));
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const float first = static_cast<float>(2 * i + 1);
    EXPECT_EQ(readFile(dir / ("out." + std::to_string(i + 1))),
              floatSamples(placed(11, {{0, first}, {10, first + 1}})));
  }
}

struct EmptyCase {
  const char* label;
  const char* sampling;
  const char* end3;  // one sampling interval before the start
  std::vector<InChannel> channels;
  std::vector<OutChannel> outChannels;
};

class EmptyInput : public ::testing::TestWithParam<EmptyCase> {};

// An input without samples gives an output of length 0 with one empty channel per input
// channel, whatever the sampling.
TEST_P(EmptyInput, OutputOfLengthZero) {
  const EmptyCase& c = GetParam();
  TempDir dir;
  writeFile(dir / "in.vqr", inputHeader("in", date6, c.sampling, c.channels));
  std::vector<int> numbers;
  for (const InChannel& channel : c.channels) numbers.push_back(channel.number);

  const auto result = runTool({dir / "in.vqr", dir / "out"});

  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
            fullOutput({dir / "in.vqr", c.sampling, 0, numbers, date3, c.end3, dir / "out"}));
  EXPECT_EQ(readFile(dir / "out.vqr"), outputHeader("out", date6, 0, c.outChannels));
  EXPECT_FALSE(fileExists(dir / "out.1"));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, EmptyInput,
    ::testing::Values(
        EmptyCase{"NoChannels", "10s", "31.12.1999 23:59:50.000", {}, {}},
        EmptyCase{"NoChannelsHalfSecond", ".5s", "31.12.1999 23:59:59.500", {}, {}},
        EmptyCase{"NoChannelsSecondAndAHalf", "1.5s", "31.12.1999 23:59:58.500", {}, {}},
        EmptyCase{"ChannelsWithoutSamples",
                  "10s",
                  "31.12.1999 23:59:50.000",
                  {{1, "u2", 0, 0, "in.1", "a", "x"}, {2, "f4", 0, 0, "in.2", "b", "y"}},
                  {{"a", "x"}, {"b", "y"}}}),
    testing_support::namedBy(&EmptyCase::label));

// An output of several million samples is written in bounded pieces; samples on the
// borders of those pieces land where they belong.
TEST(LongOutput, SamplesAcrossChunkBorders) {
  TempDir dir;
  writeFile(dir / "in.vqr",
            inputHeader("in", date6, "12d 3h 16m 16s", {{1, "f4", 0, 3, "in.1", "X", "V"}}));
  writeFile(dir / "in.1", floatSamples({1, 2, 3}));

  const auto result = runTool({dir / "in", dir / "out"});

  ASSERT_EQ(result.exitCode, 0) << result.err;
  // 12d 3h 16m 16s is 1048576 s, a whole number of the tool's chunks.
  EXPECT_EQ(readFile(dir / "out.vqr"), outputHeader("out", date6, 2097153, {{"X", "V"}}));
  EXPECT_EQ(readFile(dir / "out.1"),
            floatSamples(placed(2097153, {{0, 1}, {1048576, 2}, {2097152, 3}})));
}

}  // namespace
