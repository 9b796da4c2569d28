// Writes the data file BASE with one f4 channel of N samples at 10 ms: a wave of one
// period per day with noise, an undefined twentieth from 40% of the grid on, one spike
// to 40 and one dip to -35 a single sample wide, so a plot shows whether the envelope
// keeps its peaks and its gap.
//
//   vqrdump_make_long_channel BASE N
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "datafile/vqr.h"

int main(int argc, char** argv) {
  long long n = 0;
  if (argc != 3 || std::from_chars(argv[2], argv[2] + std::strlen(argv[2]), n).ec != std::errc() ||
      n < 1 || n > 2000000000) {
    std::fprintf(stderr, "usage: vqrdump_make_long_channel BASE N (1 to 2*10^9)\n");
    return 2;
  }
  vqr out;
  out.create(argv[1]);
  out.Date(DT::date(std::string("01.01.2024 00:00:00"))).Sampling(DT::time(10000));
  out.add(1, vqr_code::f4, 0)->Name("signal").Unit("mV");

  const double perDay = 86400.0 * 100;  // samples
  const long long gapFirst = n * 2 / 5, gapEnd = gapFirst + n / 20;
  std::vector<double> block(1 << 20);
  std::uint32_t seed = 1;
  for (long long first = 0; first < n; first += static_cast<long long>(block.size())) {
    const long long m = std::min<long long>(static_cast<long long>(block.size()), n - first);
    for (long long i = 0; i < m; ++i) {
      const long long k = first + i;
      seed = seed * 1664525u + 1013904223u;  // a small linear congruential noise
      double value = 10 * std::sin(2 * M_PI * static_cast<double>(k) / perDay) +
                     static_cast<double>(seed >> 8) / (1 << 24) - 0.5;
      if (k >= gapFirst && k < gapEnd) value = UNDEF::Undef;
      if (k == (n * 3 / 5 + 1234567) % n) value = 40;
      if (k == (n * 4 / 5 + 1234567) % n) value = -35;
      block[static_cast<std::size_t>(i)] = value;
    }
    if (out.write(1, static_cast<int>(m), block.data()) > 0) {
      std::fprintf(stderr, "vqrdump_make_long_channel: cannot write %s.1\n", argv[1]);
      return 1;
    }
  }
  if (!out.close(vqr_header::text)) {
    std::fprintf(stderr, "vqrdump_make_long_channel: cannot write %s.vqr\n", argv[1]);
    return 1;
  }
  return 0;
}
