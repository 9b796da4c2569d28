// vqrdump --plot: the envelope against the samples it summarises, and the SVG.
#include "vqrdump/plot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "datafile/undef.h"
#include "support/case_names.h"
#include "support/test_support.h"
#include "vqrdump/dump_fixture.h"
#include "vqrdump/envelope.h"
#include "vqrdump/ticks.h"
#include "vqrdump/xml_check.h"

namespace {

using testing_support::case_printing::operator<<;

using dump_test::vqrdump;
using testing_support::TempDir;
using testing_support::writeFile;

struct EnvelopeCase {
  int columns, rows, block;  // block: rows handed to add at once
  auto fields() const { return std::tie(columns, rows, block); }
};

class EnvelopeOf : public ::testing::TestWithParam<EnvelopeCase> {};

// Every column holds the minimum and maximum of exactly its rows, the columns share the
// rows out in order without a gap or an overlap, and the way the rows arrive in blocks
// changes nothing.
TEST_P(EnvelopeOf, EachColumnIsTheRangeOfItsRows) {
  const auto [columns, rows, block] = GetParam();
  std::mt19937 random(static_cast<std::mt19937::result_type>(rows));
  std::vector<double> values(static_cast<std::size_t>(rows));
  for (double& v : values)
    v = random() % 7 == 0 ? UNDEF::Undef : std::ldexp(static_cast<double>(random()), -20) - 2048;
  vqrdump::Envelope envelope(columns, rows);
  for (int first = 0; first < rows; first += block)
    envelope.add(&values[static_cast<std::size_t>(first)], std::min(block, rows - first), first);

  ASSERT_EQ(envelope.columns(), std::min(columns, rows));
  long long next = 0;
  for (int c = 0; c < envelope.columns(); ++c) {
    const long long first = envelope.firstRowOf(c), end = envelope.firstRowOf(c + 1);
    ASSERT_EQ(first, next) << "column " << c;
    ASSERT_LT(first, end) << "column " << c;
    next = end;
    vqrdump::EnvelopeColumn expected;
    for (long long r = first; r < end; ++r) {
      ASSERT_EQ(envelope.columnOf(r), c);
      const double value = values[static_cast<std::size_t>(r)];
      if (!UNDEF::isValid(value)) continue;
      expected.min = std::min(expected.min, value);
      expected.max = std::max(expected.max, value);
    }
    EXPECT_EQ(envelope.column(c).defined(), expected.defined()) << "column " << c;
    if (expected.defined()) {
      EXPECT_EQ(envelope.column(c).min, expected.min) << "column " << c;
      EXPECT_EQ(envelope.column(c).max, expected.max) << "column " << c;
    }
  }
  EXPECT_EQ(next, rows);
}

INSTANTIATE_TEST_SUITE_P(Shapes, EnvelopeOf,
                         ::testing::Values(EnvelopeCase{1000, 1, 1}, EnvelopeCase{1000, 999, 64},
                                           EnvelopeCase{1000, 1000, 1000},
                                           EnvelopeCase{1000, 1001, 7},
                                           EnvelopeCase{10, 65537, 65536},
                                           EnvelopeCase{777, 100003, 4096},
                                           EnvelopeCase{3, 10, 1}));

TEST(Envelope, MinusInfinityAndUndefinedLeaveGaps) {
  const double values[] = {UNDEF::Undef, -INFINITY, 3.0, UNDEF::Undef};
  vqrdump::Envelope envelope(4, 4);
  envelope.add(values, 4, 0);
  EXPECT_FALSE(envelope.column(0).defined());
  EXPECT_FALSE(envelope.column(1).defined());
  EXPECT_TRUE(envelope.column(2).defined());
  EXPECT_FALSE(envelope.column(3).defined());
}

std::vector<xml_test::Element> named(const std::vector<xml_test::Element>& all,
                                     const std::string& name) {
  std::vector<xml_test::Element> out;
  for (const auto& e : all)
    if (e.name == name) out.push_back(e);
  return out;
}

// The recording: one titled panel per channel, each run of defined samples one band,
// a channel without samples a note, and the time axis labelled.
TEST(Plot, RecordingIsWellFormedSvg) {
  TempDir dir;
  dump_test::writeRecording(dir, "rec");
  auto result = vqrdump(dir, {"rec", "--plot", "p.svg", "--width", "400"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "");
  const std::string svg = testing_support::readFile(dir / "p.svg");
  const auto all = xml_test::elements(svg);
  ASSERT_EQ(all[0].name, "svg");
  EXPECT_EQ(all[0].attributes.at("width"), "504.0");  // 80 + 400 + 24
  std::vector<std::string> texts;
  for (const auto& e : named(all, "text")) texts.push_back(e.text);
  for (const char* wanted : {"X [nT]  (channel 1)", "T [degC]  (channel 2)", "channel 3",
                             "no defined samples", "00:00:00", "00:00:15"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), wanted), texts.end()) << wanted;
  // X: rows 0 and 1 defined; T: rows 1 and 2; each a run of two columns.
  EXPECT_EQ(named(all, "path").size(), 2u);
  EXPECT_EQ(named(all, "circle").size(), 0u);
}

// The time axis's date and the caption in the form of --time: ISO 8601 by default.
TEST(Plot, AxisDatesInTheChosenForm) {
  TempDir dir;
  dump_test::writeRecording(dir, "rec");
  const auto texts = [&](const std::vector<std::string>& options) {
    auto result = vqrdump(dir, dump_test::joined({"rec", "--plot", "-"}, options));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<std::string> all;
    for (const auto& e : named(xml_test::elements(result.out), "text")) all.push_back(e.text);
    return all;
  };
  const auto has = [](const std::vector<std::string>& all, const std::string& text) {
    return std::find(all.begin(), all.end(), text) != all.end();
  };
  const auto iso = texts({});
  EXPECT_TRUE(has(iso, "2000-01-01"));
  EXPECT_TRUE(has(iso, "time: 2000-01-01T00:00:00 to 2000-01-01T00:00:20, 3 samples every 10s"));
  const auto native = texts({"--time", "native"});
  EXPECT_TRUE(has(native, "01.01.2000"));
  EXPECT_FALSE(has(native, "2000-01-01"));
}

// Tick labels are centred on their ticks, and a tick can stand on the right edge of the
// data area (the recording at the default width has one at 00:00:25): every label, as
// wide as its characters at 7 pixels each, lies inside the picture (as does the caption,
// "time: ...", on one line at these widths).
class TickLabels : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(TickLabels, FitInThePicture) {
  TempDir dir;
  dump_test::writeRecording(dir, "rec");
  auto result = vqrdump(dir, dump_test::joined({"rec", "--plot", "p.svg"}, GetParam()));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto all = xml_test::elements(testing_support::readFile(dir / "p.svg"));
  const double pictureWidth = std::stod(all[0].attributes.at("width"));
  int labels = 0;
  for (const auto& e : named(all, "text")) {
    if (e.attributes.at("class").rfind("time", 0) != 0) continue;
    const double x = std::stod(e.attributes.at("x")),
                 half = static_cast<double>(e.text.size()) * 7 / 2.0;
    EXPECT_GE(x - half, 0) << e.text;
    EXPECT_LE(x + half, pictureWidth) << e.text;
    ++labels;
  }
  EXPECT_GT(labels, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Options, TickLabels,
    ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"--time", "epoch"},
                      std::vector<std::string>{"--time", "iso", "--width", "600"},
                      std::vector<std::string>{"--from", "1", "--width", "600"}));

struct LabelCase {
  double value, step;
  const char* label;
};

void PrintTo(const LabelCase& c, std::ostream* os) {
  testing_support::printValues(os, c.value, c.step, c.label);
}

class ValueLabels : public ::testing::TestWithParam<LabelCase> {};

// Value ticks show the digits they differ in: plain while short, in exponent form for
// values far below or above one, never as a row of zeros ("0.000004").
TEST_P(ValueLabels, ShowTheirDigits) {
  EXPECT_EQ(vqrdump::valueTickLabel(GetParam().value, GetParam().step), GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ValueLabels,
    ::testing::Values(LabelCase{0.25, 0.05, "0.25"}, LabelCase{1013.5, 0.5, "1013.5"},
                      LabelCase{1500, 500, "1500"}, LabelCase{-20, 10, "-20"},
                      LabelCase{0.0003, 0.0001, "0.0003"}, LabelCase{0, 1e-6, "0"},
                      LabelCase{4 * 1e-6, 1e-6, "4e-06"}, LabelCase{-4e-6, 1e-6, "-4e-06"},
                      LabelCase{1.2e-5, 2e-6, "1.2e-05"}, LabelCase{1e-5, 2e-6, "1e-05"},
                      LabelCase{3.5e-30, 5e-31, "3.5e-30"}, LabelCase{1.5e7, 5e6, "1.5e+07"},
                      LabelCase{3e20, 1e20, "3e+20"}, LabelCase{2.5e6, 5e5, "2500000"}));

// A channel of values near 1e-6: its value axis in exponent form.
TEST(Plot, SmallValuesShowTheirDigits) {
  TempDir dir;
  writeFile(dir / "s.vqr",
            dump_test::header("s", "01.01.2000 00:00:00", "1s", {{1, "f4", 0, 3, "s", "T"}}));
  writeFile(dir / "s.1", dump_test::f4({1e-6f, 4e-6f, 7e-6f}));
  auto result = vqrdump(dir, {"s", "--plot", "-"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::vector<std::string> values;
  for (const auto& e : named(xml_test::elements(result.out), "text"))
    if (e.attributes.at("class") == "value") values.push_back(e.text);
  EXPECT_NE(std::find(values.begin(), values.end(), "4e-06"), values.end()) << result.out;
  for (const std::string& v : values) EXPECT_EQ(v.find("0.00000"), std::string::npos) << v;
}

// Runs, lone samples and gaps: rows 0-2 one band, row 5 a dot, rows 7-9 another band.
TEST(Plot, UndefinedStretchesAreGaps) {
  const float u = dump_test::undefinedFloat();
  TempDir dir;
  writeFile(dir / "g.vqr",
            dump_test::header("g", "01.01.2000 00:00:00", "1s", {{1, "f4", 0, 10, "g", "m"}}));
  writeFile(dir / "g.1", dump_test::f4({1, 2, 3, u, u, 4, u, 5, 6, 7}));
  auto result = vqrdump(dir, {"g", "--plot=g.svg"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto all = xml_test::elements(testing_support::readFile(dir / "g.svg"));
  EXPECT_EQ(named(all, "path").size(), 2u);
  EXPECT_EQ(named(all, "circle").size(), 1u);
}

// The channels' envelopes, read on several threads, one chosen twice: each is that of
// its own samples, in the order chosen, as when the channel is read alone.
TEST(Plot, EnvelopesOfSeveralChannelsInTheOrderChosen) {
  const int length = 50000, channels = 6;
  std::mt19937 random(5);
  TempDir dir;
  std::vector<dump_test::Channel> described;
  for (int number = 1; number <= channels; ++number) {
    described.push_back({number, "u2", number * 100, length, "", ""});
    std::vector<std::uint16_t> raw;
    for (int i = 0; i < length; ++i)
      raw.push_back(random() % 50 == 0 ? 0xFFFF : static_cast<std::uint16_t>(random() % 65535));
    writeFile(dir / ("e." + std::to_string(number)), dump_test::u2(raw));
  }
  writeFile(dir / "e.vqr", dump_test::header("e", "01.01.2000 00:00:00", "1s", described));
  ivqr file(dir / "e");
  const cli::Rows rows{0, file.Length()};
  const std::vector<int> chosen{3, 0, 3, 5, 1, 2, 4};
  std::vector<vqrdump::Envelope> together;
  ASSERT_EQ(vqrdump::channelEnvelopes(file, chosen, rows, 300, together), -1);
  ASSERT_EQ(together.size(), chosen.size());
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    std::vector<vqrdump::Envelope> alone;
    ASSERT_EQ(vqrdump::channelEnvelopes(file, {chosen[i]}, rows, 300, alone), -1);
    ASSERT_EQ(together[i].columns(), alone[0].columns());
    for (int c = 0; c < alone[0].columns(); ++c) {
      EXPECT_EQ(together[i].column(c).min, alone[0].column(c).min) << i << ' ' << c;
      EXPECT_EQ(together[i].column(c).max, alone[0].column(c).max) << i << ' ' << c;
    }
  }
}

// The y coordinates of a band's points, maxima first then minima.
std::vector<double> pathYs(const std::string& d) {
  std::vector<double> ys;
  for (std::size_t at = d.find(','); at != std::string::npos; at = d.find(',', at + 1))
    ys.push_back(std::stod(d.substr(at + 1)));
  return ys;
}

// 300000 samples on 100 columns: one spike and one dip a single sample wide still reach
// the top and the bottom of the panel, and the picture stays small.
TEST(Plot, PeaksSurviveALongChannel) {
  const int length = 300000;
  std::vector<std::uint16_t> raw(length, 32767);
  for (std::size_t i = 0; i < raw.size(); ++i)
    raw[i] = static_cast<std::uint16_t>(32767 + (i % 100) - 50);
  raw[123457] = 32767 + 5000;
  raw[234567] = 32767 - 5000;
  TempDir dir;
  writeFile(dir / "l.vqr",
            dump_test::header("l", "01.01.2000 00:00:00", "1s", {{1, "u2", 0, length, "l", ""}}));
  writeFile(dir / "l.1", dump_test::u2(raw));
  auto result = vqrdump(dir, {"l", "--plot", "l.svg", "--width", "100"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string svg = testing_support::readFile(dir / "l.svg");
  EXPECT_LT(svg.size(), 20000u);
  const auto paths = named(xml_test::elements(svg), "path");
  ASSERT_EQ(paths.size(), 1u);
  const std::vector<double> ys = pathYs(paths[0].attributes.at("d"));
  ASSERT_EQ(ys.size(), 200u);
  // The panel spans y 34 to 194; the range is widened by 5% on each side (8 pixels).
  const auto top = std::min_element(ys.begin(), ys.begin() + 100);
  const auto bottom = std::max_element(ys.begin() + 100, ys.end());
  EXPECT_NEAR(*top, 34 + 160 / 1.1 * 0.05, 0.1);
  EXPECT_EQ(top - ys.begin(), 123457 * 100 / length);
  // Minima run back from the last column.
  EXPECT_EQ(99 - (bottom - (ys.begin() + 100)), 234567 * 100 / length);
  EXPECT_NEAR(*bottom, 194 - 160 / 1.1 * 0.05, 0.1);
}

TEST(Plot, UnwritableFileIsAnError) {
  TempDir dir;
  dump_test::writeRecording(dir, "rec");
  auto result = vqrdump(dir, {"rec", "--plot", "no/such/dir/p.svg"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "vqrdump: Can't write file : no/such/dir/p.svg\n");
}

// A plot never replaces the header or a sample file of the recording it shows, under any
// name.
TEST(Plot, RefusesToOverwriteTheRecording) {
  TempDir dir;
  dump_test::writeRecording(dir, "rec");
  symlink("rec.1", (dir / "link.svg").c_str());
  symlink("rec.vqr", (dir / "header.svg").c_str());
  link((dir / "rec.2").c_str(), (dir / "hard.svg").c_str());
  for (const char* target : {"link.svg", "./header.svg", "hard.svg"}) {
    const std::string before = testing_support::readFile(dir / target);
    auto result = vqrdump(dir, {"rec", "--plot", target});
    EXPECT_EQ(result.exitCode, 1) << target;
    EXPECT_EQ(result.err, "vqrdump: The plot would overwrite a file of the recording : " +
                              std::string(target) + "\n");
    EXPECT_EQ(testing_support::readFile(dir / target), before) << target;
  }
  // The recording's own names do not end in .svg: refused before anything is read.
  for (const char* target : {"rec.vqr", "rec.2", "./rec.1"}) {
    const std::string before = testing_support::readFile(dir / target);
    auto result = vqrdump(dir, {"rec", "--plot", target});
    EXPECT_EQ(result.exitCode, 2) << target;
    EXPECT_EQ(testing_support::readFile(dir / target), before) << target;
  }
}

// "-" writes the picture to standard output, as it would be written to a file; any letter
// case of the ending names a file.
TEST(Plot, ToStandardOutputOrAnyCaseOfSvg) {
  TempDir dir;
  dump_test::writeRecording(dir, "rec");
  ASSERT_EQ(vqrdump(dir, {"rec", "--plot", "p.SVG"}).exitCode, 0);
  auto result = vqrdump(dir, {"rec", "--plot", "-"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, testing_support::readFile(dir / "p.SVG"));
  EXPECT_FALSE(testing_support::fileExists(dir / "-"));
}

// Header texts that are not valid UTF-8 or hold markup still give a well-formed picture.
TEST(Plot, TitlesAreEscaped) {
  TempDir dir;
  writeFile(dir / "t.vqr", dump_test::header("t", "01.01.2000 00:00:00", "1s",
                                             {{1, "f4", 0, 2, "a<b>&\"c\xE9\x01", "\xB5V"}}));
  writeFile(dir / "t.1", dump_test::f4({1, 2}));
  ASSERT_EQ(vqrdump(dir, {"t", "--plot", "t.svg", "--time", "epoch"}).exitCode, 0);
  const auto texts = named(xml_test::elements(testing_support::readFile(dir / "t.svg")), "text");
  EXPECT_EQ(texts[0].text, "a<b>&\"c\xC3\xA9? [\xC2\xB5V]  (channel 1)");
}

}  // namespace
