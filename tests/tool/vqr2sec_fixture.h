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
std::string rawSamples(const std::vector<std::uint32_t>& raw, int width);

std::string floatSamples(const std::vector<float>& values);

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
std::string inputHeader(const std::string& base, const std::string& date,
                        const std::string& sampling, const std::vector<InChannel>& channels,
                        const std::string& infoExtra = "");

// One output channel as vqr2sec writes it: code "f4", from grid index 0, default
// calibration, the input channel's name and unit.
struct OutChannel {
  std::string name;
  std::string unit;
};

std::string outputHeader(const std::string& base, const std::string& start6, int length,
                         const std::vector<OutChannel>& channels);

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

std::string summaryLines(const Summary& s);

std::string readingLines(const std::vector<int>& numbers);

std::string fullOutput(const Summary& s);

inline testing_support::RunResult runTool(const std::vector<std::string>& args) {
  return testing_support::run(VQR2SEC_PATH, args);
}

}  // namespace vqr2sec_test

#endif  // VQR_TESTS_TOOL_VQR2SEC_FIXTURE_H
