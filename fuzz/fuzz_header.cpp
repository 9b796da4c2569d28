// Fuzzes the header reader with arbitrary bytes as a header file, parsed from memory, then
// reads every channel whose sample file lies in the scratch directory. The reader must never
// crash, hang or allocate without bound, and an accepted header must describe itself
// consistently (the file's length is the largest channel end).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "datafile/vqr.h"
#include "scratch.h"

namespace {

constexpr int maxRead = 4096;

void readChannels(ivqr& file) {
  static std::vector<double> buffer(maxRead);
  for (int i = 0; i < file.Channels(); ++i) {
    const chan* c = file.Chan(i);
    if (c == nullptr) vqr_fuzz::fail("Chan(" + std::to_string(i) + ") is null below Channels()");
    if (!vqr_fuzz::insideScratch(c->File())) continue;
    const int n = static_cast<int>(std::clamp<long long>(c->Length(), 0, maxRead));
    file.read(c->Channel(), n, buffer.data(), 0);
    // Also the stored stretch itself, which may lie far from grid index 0.
    if (c->Offset() >= 0) {
      const int m = static_cast<int>(std::clamp<long long>(c->Samples(), 0, maxRead));
      file.read(c->Channel(), m, buffer.data(), c->Offset());
    }
    // And once more where the previous read stopped.
    file.read(c->Channel(), 8, buffer.data(), -1);
  }
}

void checkAccepted(const ivqr& file) {
  long long longest = 0;
  for (int i = 0; i < file.Channels(); ++i)
    longest = std::max<long long>(longest, file.Chan(i)->Length());
  if (file.Length() != longest)
    vqr_fuzz::fail("accepted header with length " + std::to_string(file.Length()) +
                   " but its longest channel ends at " + std::to_string(longest));
  if (file.Sampling() == 0) vqr_fuzz::fail("accepted header with a zero sampling interval");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The openers only compare the first 8 bytes with the two magics; everything after the
  // text magic goes to the header reader, which is what is worth fuzzing.
  const char* magic = ivqr::vqr_type_id[0].c_str();
  if (size < 8 || std::memcmp(data, magic, 8) != 0) return 0;
  std::istringstream header(std::string(reinterpret_cast<const char*>(data) + 8, size - 8));

  ivqr file;
  file.vqrfile(vqr_fuzz::scratchDir() + "/rec");
  file.init(header);
  if (file.Status() == 0) checkAccepted(file);
  readChannels(file);
  return 0;
}
