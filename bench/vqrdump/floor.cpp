// The floors that vqrdump's sample modes are measured against: what --stats, --gaps and
// --plot compute, done by a program written for one f4 sample file and nothing else, on
// as many threads as vqrdump takes (the CPUs of the affinity mask, at most eight), each
// thread over its own share of the file read in blocks of 64 Ki samples with pread.
//
//   vqrdump_floor stats SAMPLE_FILE   count, minimum, maximum, mean, sample standard
//       deviation, by vqrdump's method: compensated sums (Knuth's two-sum) in eight lanes,
//       the squared deviations from each block's mean in a second pass over the block,
//       the blocks merged by their means and counts (Chan, Golub and LeVeque)
//   vqrdump_floor gaps SAMPLE_FILE    the number of runs of undefined markers and the
//       samples in them
//   vqrdump_floor plot SAMPLE_FILE [COLUMNS]  the least and greatest defined sample of
//       each of COLUMNS (default 1000) equal shares of the file, in eight lanes
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "datafile/undef.h"

namespace {

constexpr long long blockSamples = 1 << 16;
constexpr int lanes = 8;
constexpr double infinity = std::numeric_limits<double>::infinity();
const double undefinedFrom = static_cast<double>(UNDEF::tUndef);
// The input's calibration (gain 1, base 0), read at run time as the library reads it.
volatile double gain = 1.0, base = 0.0;

int threadCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::clamp(CPU_COUNT(&set), 1, 8);
}

// Samples first .. first + n - 1 of fd as doubles (f4, little-endian on this machine).
bool readBlock(int fd, long long first, long long n, std::vector<float>& raw,
               std::vector<double>& values) {
  raw.resize(static_cast<std::size_t>(n));
  values.resize(static_cast<std::size_t>(n));
  const std::size_t bytes = static_cast<std::size_t>(n) * 4;
  std::size_t got = 0;
  while (got < bytes) {
    const ssize_t r = pread(fd, reinterpret_cast<char*>(raw.data()) + got, bytes - got,
                            static_cast<off_t>(first * 4 + static_cast<long long>(got)));
    if (r <= 0) return false;
    got += static_cast<std::size_t>(r);
  }
  // Decoded as the library decodes: the calibration applied, an undefined marker or a
  // value past the largest one handed out made the undefined value.
  const double g = gain, b = base, undefined = static_cast<double>(UNDEF::Undef);
  for (long long i = 0; i < n; ++i) {
    const float r = raw[static_cast<std::size_t>(i)];
    const double y = static_cast<double>(r) * g + b;
    const bool kept = (r < UNDEF::tUndef) & (y <= static_cast<double>(UNDEF::maxValid));
    values[static_cast<std::size_t>(i)] = kept ? y : undefined;
  }
  return true;
}

struct Stats {
  double count = 0, min = infinity, max = -infinity, sum = 0, error = 0;
  double mean = 0, squares = 0;
};

inline bool finite(double x) { return (x < undefinedFrom) & (x > -infinity); }

void statsBlock(const double* v, long long n, Stats& s) {
  double count[lanes] = {}, sum[lanes] = {}, error[lanes] = {}, min[lanes], max[lanes];
  std::fill(min, min + lanes, infinity);
  std::fill(max, max + lanes, -infinity);
  long long i = 0;
  const auto add = [&](int j, double x) {
    const bool defined = x < undefinedFrom;
    count[j] += defined ? 1.0 : 0.0;
    const double low = defined ? x : infinity, high = defined ? x : -infinity;
    min[j] = low < min[j] ? low : min[j];
    max[j] = high > max[j] ? high : max[j];
    const double y = finite(x) ? x : 0.0, t = sum[j] + y, part = t - sum[j];
    error[j] += (sum[j] - (t - part)) + (y - part);
    sum[j] = t;
  };
  for (; i + lanes <= n; i += lanes)
    for (int j = 0; j < lanes; ++j) add(j, v[i + j]);
  for (int j = 0; i < n; ++i, ++j) add(j, v[i]);
  double c = 0, bsum = 0, berr = 0;
  for (int j = 0; j < lanes; ++j) {
    c += count[j];
    s.min = std::min(s.min, min[j]);
    s.max = std::max(s.max, max[j]);
    const double t = bsum + sum[j];
    berr += std::abs(bsum) >= std::abs(sum[j]) ? (bsum - t) + sum[j] : (sum[j] - t) + bsum;
    bsum = t;
    berr += error[j];
  }
  if (c == 0) return;
  const double mean = (bsum + berr) / c;
  double sq[lanes] = {};
  for (i = 0; i + lanes <= n; i += lanes)
    for (int j = 0; j < lanes; ++j) {
      const double d = v[i + j] - mean;
      sq[j] += finite(v[i + j]) ? d * d : 0.0;
    }
  for (int j = 0; i < n; ++i, ++j) {
    const double d = v[i] - mean;
    sq[j] += finite(v[i]) ? d * d : 0.0;
  }
  double squares = 0;
  for (int j = 0; j < lanes; ++j) squares += sq[j];
  const double t = s.sum + bsum;
  s.error += (std::abs(s.sum) >= std::abs(bsum) ? (s.sum - t) + bsum : (bsum - t) + s.sum) + berr;
  s.sum = t;
  const double total = s.count + c, delta = mean - s.mean;
  s.mean += delta * (c / total);
  s.squares += squares + delta * delta * (s.count * c / total);
  s.count = total;
}

void merge(Stats& into, const Stats& s) {
  if (s.count == 0) return;
  into.min = std::min(into.min, s.min);
  into.max = std::max(into.max, s.max);
  const double t = into.sum + s.sum;
  into.error +=
      (std::abs(into.sum) >= std::abs(s.sum) ? (into.sum - t) + s.sum : (s.sum - t) + into.sum) +
      s.error;
  into.sum = t;
  const double total = into.count + s.count, delta = s.mean - into.mean;
  into.mean += delta * (s.count / total);
  into.squares += s.squares + delta * delta * (into.count * s.count / total);
  into.count = total;
}

struct Gaps {
  long long runs = 0, samples = 0;
  bool startsUndefined = false, endsUndefined = false;
};

void gapsBlock(const double* v, long long n, bool& open, Gaps& g) {
  for (long long i = 0; i < n; ++i) {
    const bool undefined = !(v[i] < undefinedFrom);
    g.runs += undefined & !open;
    g.samples += undefined;
    open = undefined;
  }
}

void columnsBlock(const double* v, long long first, long long n, long long total, int columns,
                  std::vector<double>& low, std::vector<double>& high) {
  long long row = first;
  const long long end = first + n;
  while (row < end) {
    const long long c = row * columns / total;
    const long long stop = std::min(end, ((c + 1) * total + columns - 1) / columns);
    double lo[lanes], hi[lanes];
    std::fill(lo, lo + lanes, infinity);
    std::fill(hi, hi + lanes, -infinity);
    const double* p = v + (row - first);
    const long long m = stop - row;
    long long i = 0;
    for (; i + lanes <= m; i += lanes)
      for (int j = 0; j < lanes; ++j) {
        const bool kept = finite(p[i + j]);
        const double a = kept ? p[i + j] : infinity, b = kept ? p[i + j] : -infinity;
        lo[j] = a < lo[j] ? a : lo[j];
        hi[j] = b > hi[j] ? b : hi[j];
      }
    for (; i < m; ++i)
      if (finite(p[i])) {
        lo[0] = std::min(lo[0], p[i]);
        hi[0] = std::max(hi[0], p[i]);
      }
    for (int j = 0; j < lanes; ++j) {
      low[static_cast<std::size_t>(c)] = std::min(low[static_cast<std::size_t>(c)], lo[j]);
      high[static_cast<std::size_t>(c)] = std::max(high[static_cast<std::size_t>(c)], hi[j]);
    }
    row = stop;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: vqrdump_floor stats|gaps|plot SAMPLE_FILE [COLUMNS]\n");
    return 2;
  }
  const std::string mode = argv[1];
  const int columns = argc == 4 ? std::atoi(argv[3]) : 1000;
  const int fd = open(argv[2], O_RDONLY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  const long long total = static_cast<long long>(st.st_size) / 4;
  const int threads = threadCount();
  const long long blocks = (total + blockSamples - 1) / blockSamples;
  std::vector<Stats> stats(static_cast<std::size_t>(threads));
  std::vector<Gaps> gaps(static_cast<std::size_t>(threads));
  std::vector<std::vector<double>> low(
      static_cast<std::size_t>(threads),
      std::vector<double>(static_cast<std::size_t>(columns), infinity)),
      high(static_cast<std::size_t>(threads),
           std::vector<double>(static_cast<std::size_t>(columns), -infinity));
  std::vector<char> failed(static_cast<std::size_t>(threads), 0);
  const auto work = [&](int t) {
    std::vector<float> raw;
    std::vector<double> values;
    const long long from = blocks * t / threads, to = blocks * (t + 1) / threads;
    bool open = false;
    Gaps& g = gaps[static_cast<std::size_t>(t)];
    for (long long b = from; b < to; ++b) {
      const long long first = b * blockSamples, n = std::min(blockSamples, total - first);
      if (!readBlock(fd, first, n, raw, values)) {
        failed[static_cast<std::size_t>(t)] = 1;
        return;
      }
      if (mode == "stats") {
        statsBlock(values.data(), n, stats[static_cast<std::size_t>(t)]);
      } else if (mode == "gaps") {
        if (b == from) g.startsUndefined = !(values[0] < undefinedFrom);
        gapsBlock(values.data(), n, open, g);
      } else {
        columnsBlock(values.data(), first, n, total, columns, low[static_cast<std::size_t>(t)],
                     high[static_cast<std::size_t>(t)]);
      }
    }
    g.endsUndefined = open;
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(work, t);
  work(0);
  for (auto& thread : pool) thread.join();
  if (std::find(failed.begin(), failed.end(), 1) != failed.end()) {
    std::fprintf(stderr, "%s: a read failed\n", argv[2]);
    return 1;
  }
  if (mode == "stats") {
    Stats all;
    for (const Stats& s : stats) merge(all, s);
    std::printf("%.0f %.17g %.17g %.17g %.17g\n", all.count, all.min, all.max,
                (all.sum + all.error) / all.count, std::sqrt(all.squares / (all.count - 1)));
  } else if (mode == "gaps") {
    long long runs = 0, samples = 0;
    for (int t = 0; t < threads; ++t) {
      const Gaps& g = gaps[static_cast<std::size_t>(t)];
      runs += g.runs -
              (t > 0 && g.startsUndefined && gaps[static_cast<std::size_t>(t - 1)].endsUndefined);
      samples += g.samples;
    }
    std::printf("%lld %lld\n", runs, samples);
  } else {
    double sum = 0;
    for (int c = 0; c < columns; ++c) {
      double lo = infinity, hi = -infinity;
      for (int t = 0; t < threads; ++t) {
        lo = std::min(lo, low[static_cast<std::size_t>(t)][static_cast<std::size_t>(c)]);
        hi = std::max(hi, high[static_cast<std::size_t>(t)][static_cast<std::size_t>(c)]);
      }
      sum += hi - lo;
    }
    std::printf("%.17g\n", sum);
  }
  close(fd);
  return 0;
}
