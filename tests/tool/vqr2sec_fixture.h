// Input data files written byte by byte, and the output that vqr2sec must produce from
// them, for the end-to-end tests of the tool.
#ifndef VQR_TESTS_TOOL_VQR2SEC_FIXTURE_H
#define VQR_TESTS_TOOL_VQR2SEC_FIXTURE_H

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support/data_files.h"
#include "support/test_support.h"

namespace vqr2sec_test {

// The first instant of the tests' inputs, with 6 fraction digits as headers hold it and
// with 3 as the summary prints it.
inline const std::string date6 = "01.01.2000 00:00:00.000000";
inline const std::string date3 = "01.01.2000 00:00:00.000";

// The float undefined value and sample bytes, from the one data-file builder.
using data_files::undefinedBits;
inline const float undefined = data_files::undefinedFloat;

// Little-endian sample bytes: width 2, 3 or 4 bytes per raw value.
inline std::string rawSamples(const std::vector<std::uint32_t>& raw, int width) {
  return data_files::stored(raw, width);
}

inline std::string floatSamples(const std::vector<float>& values) {
  return data_files::floats(values);
}

// One [channel] section of an input header.
struct InChannel {
  InChannel(int number, std::string code, int offset, int length, std::string file,
            std::string name, std::string unit, std::string extra = "")
      : number(number),
        code(std::move(code)),
        offset(offset),
        length(length),
        file(std::move(file)),
        name(std::move(name)),
        unit(std::move(unit)),
        extra(std::move(extra)) {}
  int number;
  std::string code;
  int offset;
  int length;
  std::string file;  // relative to the header's directory
  std::string name;
  std::string unit;
  std::string extra;  // further key lines, such as " scale{0.5}\n"
};

// An input header: "date" and "sampling" as texts, "file" the header's own base name.
inline std::string inputHeader(const std::string& base, const std::string& date,
                               const std::string& sampling, const std::vector<InChannel>& channels,
                               const std::string& infoExtra = "") {
  using data_files::key;
  const std::string info =
      key("version", 100) + key("date", date) + key("sampling", sampling) + key("length", 0) +
      key("channels", static_cast<long long>(channels.size())) + key("site", "Somewhere") +
      key("latitude", "52.1") + key("longitude", "21.0") + key("height", "100") +
      key("comment*", "input") + key("file", base) + infoExtra;
  std::vector<std::string> sections;
  for (const InChannel& c : channels) {
    sections.push_back(key("offset", c.offset) + key("length", c.length) +
                       key("channel", c.number) + key("name", c.name) + key("unit", c.unit) +
                       key("code", c.code) + key("file", c.file) + c.extra);
  }
  return data_files::header(info, sections);
}

// One output channel as vqr2sec writes it: code "f4", from grid index 0, default
// calibration, the input channel's name and unit.
struct OutChannel {
  std::string name;
  std::string unit;
};

inline std::string outputHeader(const std::string& base, const std::string& start6, int length,
                                const std::vector<OutChannel>& channels) {
  std::string text =
      "#vqrTXT0\n[info]\n version{100}\n date{" + start6 + "}\n sampling{1s}\n length{" +
      std::to_string(length) + "}\n channels{" + std::to_string(channels.size()) +
      "}\n site{}\n latitude{}\n longitude{}\n height{}\n comment*{}\n file{" + base + "}\n";
  for (std::size_t i = 0; i < channels.size(); ++i) {
    const std::string number = std::to_string(i + 1);
    text += "[channel]\n offset{0}\n length{" + std::to_string(length) + "}\n channel{" + number +
            "}\n name{" + channels[i].name + "}\n unit{" + channels[i].unit +
            "}\n sensitivity{1}\n scale{1}\n base{0}\n rotation{0}\n delay{0s}\n code{f4}\n" +
            " comment*{}\n file{" + base + "." + number + "}\n";
  }
  return text + "[]\n";
}

// Everything vqr2sec writes to standard output for a run that converts an input.
struct Summary {
  std::string inputArg;
  std::string sampling;  // the interval's text
  int length = 0;
  std::vector<int> numbers;  // input channel numbers, in input order
  std::string start3;        // first instant, 3 fraction digits
  std::string end3;          // last instant, 3 fraction digits
  std::string outputArg;
};

inline std::string summaryLines(const Summary& s) {
  return "Input VQR file -> " + s.inputArg + "\nSampling : " + s.sampling +
         "\nLength of file : " + std::to_string(s.length) +
         "\nNumber of channels : " + std::to_string(s.numbers.size()) +
         "\nTime of registration : " + s.start3 + " --- " + s.end3 +
         "\nNumber of samples to copy : " + std::to_string(s.length) +
         "\nNumber of first sample to copy : 0\n";
}

inline std::string readingLines(const std::vector<int>& numbers) {
  std::string text;
  for (int number : numbers) text += "Reading channel -> " + std::to_string(number) + "\n";
  return text;
}

inline std::string fullOutput(const Summary& s) {
  return summaryLines(s) + readingLines(s.numbers) +
         "50% ..........\nDone reading input vqr!\n---------------------------------\n" +
         "Output VQR file -> " + s.outputArg + "\nSampling: 1s\n--- Start time : " + s.start3 +
         "\n--- End time: " + s.end3 + "\n";
}

inline testing_support::RunResult runTool(const std::vector<std::string>& args) {
  return testing_support::run(VQR2SEC_PATH, args);
}

}  // namespace vqr2sec_test

#endif  // VQR_TESTS_TOOL_VQR2SEC_FIXTURE_H
