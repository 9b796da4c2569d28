// Helpers of the data-file writer tests: small data files on disk and their samples.
#ifndef VQR_TESTS_DATAFILE_VQR_FILES_H
#define VQR_TESTS_DATAFILE_VQR_FILES_H

#include <string>
#include <vector>

#include "datafile/vqr.h"
#include "support/data_files.h"

namespace vqr_files {

// Writes base.vqr and one "f4" channel per number holding values, each at offset 0; the
// header states length 0, the reader takes the longest channel's.
inline bool makeFile(const std::string& base, const std::vector<int>& numbers,
                     const std::vector<double>& values) {
  const std::vector<data_files::Channel> channels(
      numbers.size(), data_files::Channel{vqr_code::f4, 0, values, "", ""});
  return data_files::write(base, channels, numbers, DT::usPerSecond, 0);
}

// n values of channel number from grid index pos, or an empty list when the read fails.
inline std::vector<double> samples(ivqr& file, int number, int n, int pos = 0) {
  std::vector<double> buffer(static_cast<std::size_t>(n));
  if (file.read(number, n, buffer.data(), pos) > 0) return {};
  return buffer;
}

// The channel numbers of a file in list order.
inline std::vector<int> numbers(const ivqr& file) {
  std::vector<int> list;
  for (int i = 0; i < file.Channels(); ++i) list.push_back(file.Chan(i)->Channel());
  return list;
}

inline const double undef = UNDEF::Undef;

}  // namespace vqr_files

#endif  // VQR_TESTS_DATAFILE_VQR_FILES_H
