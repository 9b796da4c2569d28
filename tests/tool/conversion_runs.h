// Shared by the crash tests of the conversion: an input, and a conversion run in this
// process on two threads, quietly.
#ifndef VQR_TESTS_TOOL_CONVERSION_RUNS_H
#define VQR_TESTS_TOOL_CONVERSION_RUNS_H

#include <atomic>
#include <sstream>
#include <string>
#include <vector>

#include "support/recordings.h"
#include "tool/convert.h"

namespace conversion_runs {

// An input sampled every 10 s, of channels channels of n samples, under base.
inline bool writeInput(const std::string& base, int channels, int n) {
  recordings::Recording input;
  input.samplingUs = 10000000;
  for (int number = 1; number <= channels; ++number) {
    std::vector<double> values(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) values[static_cast<std::size_t>(i)] = number * 100 + i;
    input.channels.push_back(recordings::channel(number, vqr_code::f4, 0, values, "c"));
  }
  return recordings::write(base, input);
}

inline ExitStatus convertQuietly(const std::string& input, const std::string& output) {
  std::ostringstream out, err;
  const std::atomic<int> stop{0};
  return convert(input, output, out, err, stop, nullptr, 2);
}

}  // namespace conversion_runs

#endif  // VQR_TESTS_TOOL_CONVERSION_RUNS_H
