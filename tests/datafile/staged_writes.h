// Shared by the crash tests of the staged writer: the write that vqr.write makes.
#ifndef VQR_TESTS_DATAFILE_STAGED_WRITES_H
#define VQR_TESTS_DATAFILE_STAGED_WRITES_H

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "datafile/staged_output.h"
#include "datafile/vqr.h"

namespace staged_writes {

// A staged write under base as vqr.write makes it: prepare, each channel of n f4 samples
// (from first on) staged, written in blocks of block samples and finished, the commit.
inline bool write(const std::string& base, int channels, int n, int block, double first) {
  StagedOutput staged(base);
  if (!staged.prepare(channels)) return false;
  vqr out;
  out.create(base);
  const DropChannelsOnExit noHeader(out);
  out.Length(n);
  for (int number = 1; number <= channels; ++number) {
    chan* target = out.add(number, vqr_code::f4, 0);
    if (target == nullptr ||
        staged.stage(*target, static_cast<std::uint64_t>(n) * 4) != StagedOutput::Staging::ready)
      return false;
    std::vector<double> values(static_cast<std::size_t>(block));
    for (int at = 0; at < n; at += block) {
      for (int i = 0; i < block; ++i)
        values[static_cast<std::size_t>(i)] = first + number * 1000 + at + i;
      if (out.write(number, std::min(block, n - at), values.data()) != vqr_status::ok) return false;
    }
    if (!staged.finish(*target)) return false;
  }
  return staged.commit(out);
}

}  // namespace staged_writes

#endif  // VQR_TESTS_DATAFILE_STAGED_WRITES_H
