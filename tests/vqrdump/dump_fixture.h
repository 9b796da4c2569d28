// Data files written byte by byte for the vqrdump tests, and the way to run vqrdump.
#ifndef VQR_TESTS_VQRDUMP_DUMP_FIXTURE_H
#define VQR_TESTS_VQRDUMP_DUMP_FIXTURE_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/data_files.h"
#include "support/test_support.h"

namespace dump_test {

// The vqrdump that the build made (tests/CMakeLists.txt).
inline std::string vqrdumpPath() { return VQRDUMP_PATH; }

inline testing_support::RunResult vqrdump(const testing_support::TempDir& dir,
                                          const std::vector<std::string>& args) {
  return testing_support::run(vqrdumpPath(), args, dir.path());
}

// Little-endian unsigned 16-bit samples ("u2").
std::string u2(const std::vector<std::uint16_t>& raw);

// Little-endian 32-bit floats ("f4").
inline std::string f4(const std::vector<float>& values) { return data_files::floats(values); }

// The float code's undefined marker.
inline float undefinedFloat() { return data_files::undefinedFloat; }

// One [channel] section; the sample file is BASE.NUMBER.
struct Channel {
  int number;
  std::string code;
  int offset;
  int length;
  std::string name;
  std::string unit;
  std::string extra = "";  // further key lines, such as " scale{0.5}\n"
};

std::string header(const std::string& base, const std::string& date, const std::string& sampling,
                   const std::vector<Channel>& channels);

// The recording of the examples: 3 samples every 10 s from 1 January 2000. Channel 1
// ("u2", scale 0.5) stores indices 0 to 2 with an undefined marker at 2; channel 2 ("f4")
// stores indices 1 and 2; channel 3 stores nothing and has no name or unit.
void writeRecording(const testing_support::TempDir& dir, const std::string& base);

// The recording's CSV rows, calibrated (scale 0.5), with empty fields for the marker, for
// indices outside a channel's stretch and for the channel that stores nothing; the
// instants in the default form, ISO 8601 with the digits of a grid of whole seconds.
extern const std::vector<std::string> recordingRows;

// vqrdump --csv of the recording for rows first .. end - 1: the header row (the channel
// without a name is named by its number), then those rows.
std::string recordingCsv(int first, int end);

// Argument lists one after the other: joined({"rec", "--csv"}, options).
template <class... More>
std::vector<std::string> joined(std::vector<std::string> all, const More&... more) {
  (all.insert(all.end(), more.begin(), more.end()), ...);
  return all;
}

}  // namespace dump_test

#endif  // VQR_TESTS_VQRDUMP_DUMP_FIXTURE_H
