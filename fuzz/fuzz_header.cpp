// Fuzzes the header reader with arbitrary bytes as a header file, parsed from memory, then
// reads every channel whose sample file lies in the scratch directory. The reader must never
// crash, hang or allocate without bound. An accepted header must describe itself
// consistently (the file's length is the largest channel end), and what the writer makes of
// it must be accepted again and written again to the same text.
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

// Parses the bytes after the magic into file, which must be fresh.
void parse(vqr& file, const char* text, std::size_t size) {
  std::istringstream header(std::string(text, size));
  file.vqrfile(vqr_fuzz::scratchDir() + "/rec");
  file.init(header);
}

std::string written(const vqr& file) {
  std::ostringstream out;
  file.wrs(out, vqr_header::text);
  return out.str();
}

void checkRewritten(const vqr& file) {
  const std::string first = written(file);
  if (first.compare(0, 8, ivqr::vqr_type_id[vqr_header::text]) != 0)
    vqr_fuzz::fail("written without the magic");
  vqr again;
  parse(again, first.data() + 8, first.size() - 8);
  const int status = again.Status();
  const std::string second = status == vqr_status::ok ? written(again) : std::string();
  again.clear_chans();  // closed, so that its destructor writes no header to disk
  if (status != vqr_status::ok)
    vqr_fuzz::fail("the writer's header is refused with status " + std::to_string(status) + ":\n" +
                   first);
  if (second != first) vqr_fuzz::fail("written twice differently:\n" + first + "\n" + second);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The openers only compare the first 8 bytes with the two magics; everything after the
  // text magic goes to the header reader, which is what is worth fuzzing.
  const char* magic = ivqr::vqr_type_id[vqr_header::text].c_str();
  if (size < 8 || std::memcmp(data, magic, 8) != 0) return 0;

  // A vqr, so that the writer can show what was read; it only reads here (mode read).
  vqr file;
  parse(file, reinterpret_cast<const char*>(data) + 8, size - 8);
  if (file.Status() == vqr_status::ok) {
    checkAccepted(file);
    checkRewritten(file);
  }
  readChannels(file);
  file.clear_chans();  // closed, so that its destructor writes no header to disk
  return 0;
}
