// Writes the inputs of the benchmark of vqrcp and vqrcat with the library's writer.
//
//   tools_make_recordings long BASE N
//     4 f4 channels of N samples each at 1 s (16 bytes a grid index: 320 MB at
//     N = 2*10^7), a wave with an undefined sample now and then.
//   tools_make_recordings days DIR D
//     D daily recordings DIR/day001 .. of 6 f4 channels at 1 s (86,400 samples each,
//     2.07 MB a day), each day starting where the one before ends.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "datafile/vqr.h"

namespace {

// Writes n values of a wave with an undefined sample now and then into channel number,
// in blocks, so that the generator stays small whatever n is.
bool fill(vqr& out, int number, long long from, int n, double amplitude) {
  constexpr int block = 1 << 16;
  std::vector<double> values(block);
  for (int at = 0; at < n; at += block) {
    const int k = std::min(block, n - at);
    for (int i = 0; i < k; ++i) {
      const long long g = from + at + i;
      values[static_cast<std::size_t>(i)] =
          g % 997 == 500 ? 1e39
                         : amplitude * std::sin(double(g) * 0.0007 + number) + 0.3 * double(g % 7);
    }
    if (out.write(number, k, values.data()) != vqr_status::ok) return false;
  }
  return true;
}

bool writeLong(const std::string& base, int n) {
  vqr out;
  out.create(base);
  out.Date(DT::date("1 jan 2024 0:0:0")).Sampling(DT::time(DT::usPerSecond)).Length(n);
  out.Site("bench").Comment("vqrcp benchmark input");
  for (int k = 1; k <= 4; ++k) {
    chan* c = out.add(k, vqr_code::f4, 0);
    if (c == nullptr) return false;
    c->Name("ch" + std::to_string(k)).Unit("nT");
    if (!fill(out, k, 0, n, 5e4)) return false;
    c->closeFile();
  }
  return out.close(vqr_header::text);
}

bool writeDays(const std::string& dir, int days) {
  constexpr int perDay = 86400;
  const DT::date first("1 jan 2024 0:0:0");
  for (int d = 0; d < days; ++d) {
    char name[16];
    std::snprintf(name, sizeof name, "day%03d", d + 1);
    vqr out;
    out.create(dir + "/" + name);
    DT::date start = first;
    start += DT::time(static_cast<long long>(d) * perDay * DT::usPerSecond);
    out.Date(start).Sampling(DT::time(DT::usPerSecond)).Length(perDay);
    out.Site("bench").Comment("vqrcat benchmark input");
    for (int k = 1; k <= 6; ++k) {
      chan* c = out.add(k, vqr_code::f4, 0);
      if (c == nullptr) return false;
      c->Name("ch" + std::to_string(k)).Unit("degC");
      if (!fill(out, k, static_cast<long long>(d) * perDay, perDay, 20.0)) return false;
      c->closeFile();
    }
    if (!out.close(vqr_header::text)) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int n = 0;
  const bool parsed =
      argc == 4 && std::from_chars(argv[3], argv[3] + std::strlen(argv[3]), n).ec == std::errc() &&
      n > 0;
  const std::string what = argc > 1 ? argv[1] : "";
  if (!parsed || (what != "long" && what != "days")) {
    std::fprintf(stderr, "usage: tools_make_recordings long BASE N, or days DIR D\n");
    return 2;
  }
  const bool ok = what == "days" ? writeDays(argv[2], n) : writeLong(argv[2], n);
  if (!ok) {
    std::fprintf(stderr, "tools_make_recordings: writing %s failed\n", argv[2]);
    return 1;
  }
  return 0;
}
