// The floor that vqrdump's sample modes are measured against: one plain pass over an f4
// sample file with the plain calibration, as any program that reads it would do without
// the library. It reads the file in 1 MiB blocks, decodes each sample, passes over the
// undefined ones and keeps their count, minimum, maximum and sum, then prints them.
//
//   vqrdump_read_loop SAMPLE_FILE
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "datafile/undef.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vqrdump_read_loop SAMPLE_FILE\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<unsigned char> block(1 << 20);
  long long count = 0;
  double min = std::numeric_limits<double>::infinity(), max = -min, sum = 0;
  for (;;) {
    const ssize_t got = read(fd, block.data(), block.size());
    if (got < 0) {
      std::perror(argv[1]);
      return 1;
    }
    if (got == 0) break;
    const std::size_t n = static_cast<std::size_t>(got) / 4;
    for (std::size_t i = 0; i < n; ++i) {
      std::uint32_t bits;
      std::memcpy(&bits, block.data() + 4 * i, 4);
      if constexpr (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__) bits = __builtin_bswap32(bits);
      float stored;
      std::memcpy(&stored, &bits, 4);
      if (!(stored < UNDEF::tUndef)) continue;
      const double value = static_cast<double>(stored);
      min = value < min ? value : min;
      max = value > max ? value : max;
      sum += value;
      ++count;
    }
  }
  close(fd);
  std::printf("%lld %.17g %.17g %.17g\n", count, min, max,
              count > 0 ? sum / static_cast<double>(count) : 0.0);
  return 0;
}
