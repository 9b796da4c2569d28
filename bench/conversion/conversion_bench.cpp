// The conversion benchmark: vqr2sec against the write limit (a program that writes the
// same bytes into the same files and nothing else, one file after the other or all at
// once on a thread each), for inputs of growing size, and vqr2sec again on one CPU
// (under taskset -c FIRST, the first CPU it may run on). Then the peak memory of two
// inputs whose size is not in their samples: one sample far out on a long grid, and
// 2,000 channels.
//
//   conversion_bench [--runs R] [--sizes N1,N2,..] [--dir PARENT]
//
// Besides the plain limits, two floors that reserve each sample file (fallocate, keeping
// the size) as vqr2sec does and write it in 1 MiB blocks, a thread per file: one leaving the
// data in the page cache, one syncing each sample file (fdatasync), the header and the
// directory, as vqr2sec does: its targets are taken against that durable one (on a tmpfs,
// where a sync costs nothing, the two are one).
//
// Each size gets a scratch directory under PARENT (default $TMPDIR, else /tmp) holding
// the input; a size whose input and output would not fit the free space there is
// skipped, with a line saying so. Every run writes fresh output files, which are removed
// before the next run, and the directory is removed at the end. Programs run as
// children: wall time from spawn to exit (median of R runs), peak resident memory from
// wait4 (the largest of the runs). The driver keeps itself small, since a child's peak
// includes the few pages it shares with its parent before exec.
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/child_runs.h"
#include "bench/support/scratch_space.h"
#include "bench/support/whole_number.h"

namespace {

namespace fs = std::filesystem;

constexpr int channels = 4;         // as the input generator writes them by default
constexpr long long sampling = 10;  // seconds
constexpr double MB = 1e6;
constexpr double peakBoundMiB = 32.0;
constexpr int manyChannels = 2000;
constexpr long long manyChannelsLength = 2000;  // input samples per channel

using child_runs::Figures;
using child_runs::Run;
using child_runs::spawn;
using child_runs::summarise;
using scratch_space::freeBytes;
using scratch_space::sizeOf;

void removeOutput(const std::string& base, int files) {
  std::error_code ec;
  fs::remove(base + ".vqr", ec);
  for (int i = 1; i <= files; ++i) fs::remove(base + "." + std::to_string(i), ec);
}

void showErrors(const char* what, const std::string& errPath) {
  child_runs::showErrors("conversion_bench", what, errPath);
}

struct Row {
  long long n = 0;
  std::uint64_t outputBytes = 0;
  long long outputSamples = 0;
  Figures tool;
  Figures sequential;  // the write limit, one file after the other
  Figures parallel;    // the write limit, a thread per file
  Figures oneCpu;      // vqr2sec under taskset -c FIRST (its first allowed CPU)
  Figures reserving;   // a thread per file, reserving and writing as vqr2sec does
  Figures durable;     // the same, each sample file synced (fdatasync) before its close
};

double ratio(const Figures& a, const Figures& b) { return a.seconds / b.seconds; }

struct Options {
  int runs = 5;
  std::vector<long long> sizes = {10000, 20000, 100000, 200000, 1000000, 2000000, 20000000};
  std::string parent;
};

bool parseOptions(int argc, char** argv, Options& o) {
  o.parent = scratch_space::defaultParent();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return false;
    const std::string value = argv[++i];
    if (arg == "--runs") {
      long long r = 0;
      if (!whole_number::parse(value, r) || r < 1 || r > 100) return false;
      o.runs = static_cast<int>(r);
    } else if (arg == "--dir") {
      o.parent = value;
    } else if (arg == "--sizes") {
      o.sizes.clear();
      std::size_t from = 0;
      while (from <= value.size()) {
        std::size_t comma = value.find(',', from);
        if (comma == std::string::npos) comma = value.size();
        long long n = 0;
        if (!whole_number::parse(value.substr(from, comma - from), n) || n < 20 || n > 200000000)
          return false;
        o.sizes.push_back(n);
        from = comma + 1;
      }
    } else {
      return false;
    }
  }
  return !o.sizes.empty();
}

// What one size needs on disk: the input (at most 4 bytes per sample), one output, and
// room to spare.
std::uint64_t neededBytes(long long n, int files) {
  const std::uint64_t out = std::uint64_t(files) * std::uint64_t((n - 1) * sampling + 1) * 4;
  const std::uint64_t in = std::uint64_t(files) * std::uint64_t(n) * 4;
  return out + in + (std::uint64_t{256} << 20);
}

// The first CPU that the benchmark may run on: the one-CPU runs stay inside the set that
// it was given (taskset -c 8-11 gives 8), away from what runs on the other CPUs.
int firstCpu() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0)
    for (std::size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(cpu, &set)) return static_cast<int>(cpu);
  return 0;
}

// One size: generate, one unmeasured run of each program, then runs alternating.
bool measure(const Options& o, long long n, Row& row) {
  scratch_space::Scratch scratch("conversion_bench", o.parent, "vqrconv");
  if (!scratch.made) return false;
  const std::string in = scratch.dir + "/in", out = scratch.dir + "/out",
                    err = scratch.dir + "/stderr";
  if (!spawn({CONVERSION_MAKE_INPUT, in, std::to_string(n)}, err).ok) {
    showErrors("the input generator", err);
    return false;
  }
  const std::vector<std::string> tool = {VQR2SEC, in, out};
  const std::vector<std::string> oneCpu = {"taskset", "-c", std::to_string(firstCpu()),
                                           VQR2SEC,   in,   out};
  if (!spawn(tool, err).ok) {
    showErrors("vqr2sec", err);
    return false;
  }
  std::vector<std::string> sizes = {out, std::to_string(sizeOf(out + ".vqr"))};
  row.n = n;
  row.outputSamples = channels * ((n - 1) * sampling + 1);
  row.outputBytes = sizeOf(out + ".vqr");
  for (int i = 1; i <= channels; ++i) {
    const std::uint64_t bytes = sizeOf(out + "." + std::to_string(i));
    if (bytes != static_cast<std::uint64_t>(row.outputSamples / channels) * 4) {
      std::fprintf(stderr, "conversion_bench: output channel %d holds %llu bytes\n", i,
                   static_cast<unsigned long long>(bytes));
      return false;
    }
    sizes.push_back(std::to_string(bytes));
    row.outputBytes += bytes;
  }
  removeOutput(out, channels);
  std::vector<std::string> sequential = {CONVERSION_WRITE_LIMIT};
  sequential.insert(sequential.end(), sizes.begin(), sizes.end());
  std::vector<std::string> parallel = {CONVERSION_WRITE_LIMIT, "--parallel"};
  parallel.insert(parallel.end(), sizes.begin(), sizes.end());

  struct Program {
    const char* what;
    const std::vector<std::string>* args;
    std::vector<Run> runs;
  };
  std::vector<std::string> reserving = {CONVERSION_WRITE_LIMIT, "--parallel", "--reserve"};
  reserving.insert(reserving.end(), sizes.begin(), sizes.end());
  std::vector<std::string> durable = {CONVERSION_WRITE_LIMIT, "--parallel", "--reserve",
                                      "--durable"};
  durable.insert(durable.end(), sizes.begin(), sizes.end());
  Program programs[] = {{"vqr2sec", &tool, {}},
                        {"the write limit", &sequential, {}},
                        {"the parallel write limit", &parallel, {}},
                        {"vqr2sec on one CPU", &oneCpu, {}},
                        {"the reserving parallel floor", &reserving, {}},
                        {"the durable reserving parallel floor", &durable, {}}};
  for (int r = -1; r < o.runs; ++r) {  // run -1: the unmeasured one
    for (Program& p : programs) {
      const Run run = spawn(*p.args, err);
      removeOutput(out, channels);
      if (!run.ok) {
        showErrors(p.what, err);
        return false;
      }
      if (r >= 0) p.runs.push_back(run);
    }
  }
  row.tool = summarise(programs[0].runs);
  row.sequential = summarise(programs[1].runs);
  row.parallel = summarise(programs[2].runs);
  row.oneCpu = summarise(programs[3].runs);
  row.reserving = summarise(programs[4].runs);
  row.durable = summarise(programs[5].runs);
  return true;
}

double nsPerSample(const Row& r) { return r.tool.seconds * 1e9 / double(r.outputSamples); }

void printHeading() {
  std::printf("%9s %8s | %24s | %8s %8s %8s %8s | %17s | %6s %6s %6s %6s %6s %7s\n", "", "",
              "vqr2sec", "limit", "limit", "floor", "floor", "vqr2sec, 1 CPU", "ratio", "ratio",
              "ratio", "ratio", "ratio", "");
  std::printf("%9s %8s | %8s %6s %8s | %8s %8s %8s %8s | %8s %8s | %6s %6s %6s %6s %6s %7s\n", "n",
              "out MB", "ms", "max/md", "peak MiB", "seq ms", "par ms", "res ms", "dur ms", "ms",
              "peak MiB", "/seq", "/par", "/res", "/dur", "1/seq", "ns/samp");
}

void printRow(const Row& r) {
  std::printf(
      "%9lld %8.1f | %8.2f %6.2f %8.1f | %8.2f %8.2f %8.2f %8.2f | %8.2f %8.1f | %6.2f %6.2f "
      "%6.2f %6.2f %6.2f %7.2f\n",
      r.n, double(r.outputBytes) / MB, r.tool.seconds * 1e3, r.tool.longest / r.tool.seconds,
      double(r.tool.peakKiB) / 1024.0, r.sequential.seconds * 1e3, r.parallel.seconds * 1e3,
      r.reserving.seconds * 1e3, r.durable.seconds * 1e3, r.oneCpu.seconds * 1e3,
      double(r.oneCpu.peakKiB) / 1024.0, ratio(r.tool, r.sequential), ratio(r.tool, r.parallel),
      ratio(r.tool, r.reserving), ratio(r.tool, r.durable), ratio(r.oneCpu, r.sequential),
      nsPerSample(r));
  std::fflush(stdout);
}

// An input of another shape: vqr2sec's time and peak over R runs.
struct Shape {
  const char* label;
  std::vector<std::string> makeArgs;  // after the generator and BASE
  int files;                          // output sample files
  Figures figures;
};

bool measureShape(const Options& o, Shape& shape) {
  scratch_space::Scratch scratch("conversion_bench", o.parent, "vqrconv");
  if (!scratch.made) return false;
  const std::string in = scratch.dir + "/in", out = scratch.dir + "/out",
                    err = scratch.dir + "/stderr";
  std::vector<std::string> make = {CONVERSION_MAKE_INPUT, in};
  make.insert(make.end(), shape.makeArgs.begin(), shape.makeArgs.end());
  if (!spawn(make, err).ok) {
    showErrors("the input generator", err);
    return false;
  }
  std::vector<Run> runs;
  for (int r = -1; r < o.runs; ++r) {
    const Run run = spawn({VQR2SEC, in, out}, err);
    removeOutput(out, shape.files);
    if (!run.ok) {
      showErrors("vqr2sec", err);
      return false;
    }
    if (r >= 0) runs.push_back(run);
  }
  shape.figures = summarise(runs);
  return true;
}

// A number read from the first line of a /proc file, or 0.
std::uint64_t procNumber(const char* path) {
  std::uint64_t value = 0;
  if (FILE* f = std::fopen(path, "r")) {
    if (std::fscanf(f, "%" SCNu64, &value) != 1) value = 0;
    std::fclose(f);
  }
  return value;
}

// The dirty page-cache bytes from which the kernel starts writing back on its own:
// vm.dirty_background_bytes, else vm.dirty_background_ratio percent of the available
// memory (close to what the kernel counts). 0 when unknown. Once an output passes it, the
// commit's syncs wait for the disk to take what the kernel sent meanwhile, which the
// limits, syncing nothing, never do (bench/README.md).
std::uint64_t writeBackThreshold() {
  if (const std::uint64_t bytes = procNumber("/proc/sys/vm/dirty_background_bytes")) return bytes;
  const std::uint64_t percent = procNumber("/proc/sys/vm/dirty_background_ratio");
  std::uint64_t availableKiB = 0;
  if (FILE* f = std::fopen("/proc/meminfo", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f) != nullptr)
      if (std::sscanf(line, "MemAvailable: %" SCNu64, &availableKiB) == 1) break;
    std::fclose(f);
  }
  return availableKiB * 1024 / 100 * percent;
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

void printTargets(const std::vector<Row>& rows, const std::vector<Shape>& shapes,
                  std::uint64_t threshold) {
  std::printf("\nTargets:\n");
  const auto at =
      std::find_if(rows.begin(), rows.end(), [](const Row& r) { return r.n == 2000000; });
  if (at == rows.end()) {
    std::printf("  (n = 2000000 not measured: no time targets)\n");
  } else {
    const double seq = ratio(at->tool, at->sequential), par = ratio(at->tool, at->parallel),
                 one = ratio(at->oneCpu, at->sequential);
    std::printf("  n = 2000000, time / sequential write limit   %5.2f  (at most 1.0)  %s\n", seq,
                verdict(seq <= 1.0));
    std::printf("  n = 2000000, time / parallel write limit     %5.2f  (at most 1.5)  %s\n", par,
                verdict(par <= 1.5));
    std::printf("  n = 2000000, one CPU / sequential limit      %5.2f  (at most 1.5)  %s\n", one,
                verdict(one <= 1.5));
  }
  // Against the floor that reserves and writes as vqr2sec does, durable as its output is.
  for (const Row& r : rows) {
    if (r.n != 2000000 && r.n != 20000000) continue;
    const Figures& floor = r.durable;
    const double res = ratio(r.tool, floor), slowest = r.tool.longest / r.tool.seconds;
    std::printf("  n = %-9lld time / durable reserving floor  %5.2f  (at most 1.2)  %s\n", r.n, res,
                verdict(res <= 1.2));
    std::printf("  n = %-9lld slowest run / median          %5.2f  (at most 1.5)  %s\n", r.n,
                slowest, verdict(slowest <= 1.5));
  }
  for (const Row& r : rows) {
    const auto half =
        std::find_if(rows.begin(), rows.end(), [&](const Row& t) { return t.n * 2 == r.n; });
    if (half == rows.end()) continue;
    const Figures& floor = r.durable;
    const Figures& halfFloor = half->durable;
    const double grows = std::log(r.tool.seconds / half->tool.seconds) / std::log(2.0),
                 floorGrows = std::log(floor.seconds / halfFloor.seconds) / std::log(2.0);
    std::printf("  n = %-9lld growth from n = %-9lld %5.2f, the floor's %5.2f  (at most its)  %s\n",
                r.n, half->n, grows, floorGrows, verdict(grows <= floorGrows + 0.05));
  }
  double peak = 0;
  for (const Row& r : rows)
    peak = std::max({peak, double(r.tool.peakKiB) / 1024.0, double(r.oneCpu.peakKiB) / 1024.0});
  std::printf("  peak memory, every size                      %5.1f MiB  (at most %.0f MiB)  %s\n",
              peak, peakBoundMiB, verdict(peak <= peakBoundMiB));
  for (const Shape& s : shapes) {
    const double p = double(s.figures.peakKiB) / 1024.0;
    std::printf("  peak memory, %-31s %5.1f MiB  (at most %.0f MiB)  %s\n", s.label, p,
                peakBoundMiB, verdict(p <= peakBoundMiB));
  }
  for (const Row& r : rows) {
    const auto tenth =
        std::find_if(rows.begin(), rows.end(), [&](const Row& t) { return t.n * 10 == r.n; });
    if (tenth == rows.end()) continue;
    const double growth = ratio(r.tool, r.sequential) / ratio(tenth->tool, tenth->sequential);
    const bool passes =
        threshold > 0 && r.outputBytes > threshold && tenth->outputBytes <= threshold;
    std::printf("  n = %-9lld ratio / that at n = %-9lld %5.2f  (at most 1.3)  %s%s\n", r.n,
                tenth->n, growth, verdict(growth <= 1.3),
                passes ? "  (output past the write-back threshold)" : "");
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parseOptions(argc, argv, o)) {
    std::fprintf(stderr, "usage: conversion_bench [--runs R] [--sizes N1,N2,..] [--dir PARENT]\n");
    return 2;
  }
  std::printf(
      "vqr2sec against the write limit: %d channels (u2, u3, u4, f4) at %llds sampling,\n"
      "median of %d runs, peak = largest of the runs, %ld cores online, scratch in %s\n"
      "seq: the limit writing one file after the other; par: a thread per file;\n"
      "1 CPU: vqr2sec under taskset -c %d; ratios: vqr2sec's time over the limit's\n",
      channels, sampling, o.runs, sysconf(_SC_NPROCESSORS_ONLN), o.parent.c_str(), firstCpu());
  const std::uint64_t threshold = writeBackThreshold();
  if (threshold > 0)
    std::printf("the kernel writes dirty data back from about %.0f MB (vm.dirty_background_*)\n",
                double(threshold) / MB);
  std::printf("\n");
  printHeading();
  std::vector<Row> rows;
  for (long long n : o.sizes) {
    const std::uint64_t needed = neededBytes(n, channels), free = freeBytes(o.parent);
    if (free < needed) {
      std::printf("%9lld skipped: needs %.0f MB free in %s, %.0f MB are\n", n, double(needed) / MB,
                  o.parent.c_str(), double(free) / MB);
      continue;
    }
    Row row{};
    if (!measure(o, n, row)) return 1;
    printRow(row);
    rows.push_back(row);
  }
  std::vector<Shape> shapes = {{"one sample at index 2*10^8, 1 us", {"far"}, 1, {}},
                               {"2000 channels of 2000 samples",
                                {std::to_string(manyChannelsLength), std::to_string(manyChannels)},
                                manyChannels,
                                {}}};
  std::printf("\n%-40s | %8s %8s\n", "other inputs, vqr2sec", "ms", "peak MiB");
  for (Shape& s : shapes) {
    if (!measureShape(o, s)) return 1;
    std::printf("%-40s | %8.2f %8.1f\n", s.label, s.figures.seconds * 1e3,
                double(s.figures.peakKiB) / 1024.0);
  }
  printTargets(rows, shapes, threshold);
  return 0;
}
