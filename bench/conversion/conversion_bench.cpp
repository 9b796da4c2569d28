// The conversion benchmark: vqr2sec against the write limit (a program that writes the
// same bytes into the same files and nothing else), for inputs of growing size.
//
//   conversion_bench [--runs R] [--sizes N1,N2,..] [--dir PARENT]
//
// Each size gets a scratch directory under PARENT (default $TMPDIR, else /tmp) holding
// the input; every run writes fresh output files, which are removed before the next
// run, and the directory is removed at the end. Programs run as children: wall time
// from spawn to exit (median of R runs), peak resident memory from wait4 (the largest
// of the runs). The driver keeps itself small, since a child's peak includes the few
// pages it shares with its parent before exec.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int channels = 4;         // as the input generator writes them
constexpr long long sampling = 10;  // seconds
constexpr double MiB = 1024.0 * 1024.0;
constexpr double MB = 1e6;

struct Run {
  double seconds = 0;
  long peakKiB = 0;
  bool ok = false;
};

// Runs argv with standard output to /dev/null and standard error to errPath.
Run spawn(const std::vector<std::string>& args, const std::string& errPath) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  Run run;
  timespec t0{}, t1{};
  clock_gettime(CLOCK_MONOTONIC, &t0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  clock_gettime(CLOCK_MONOTONIC, &t1);
  run.seconds = double(t1.tv_sec - t0.tv_sec) + double(t1.tv_nsec - t0.tv_nsec) * 1e-9;
  run.peakKiB = usage.ru_maxrss;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

std::uint64_t sizeOf(const std::string& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return ec ? 0 : size;
}

void removeOutput(const std::string& base) {
  std::error_code ec;
  fs::remove(base + ".vqr", ec);
  for (int i = 1; i <= channels; ++i) fs::remove(base + "." + std::to_string(i), ec);
}

void showErrors(const char* what, const std::string& errPath) {
  std::fprintf(stderr, "conversion_bench: %s failed; its standard error:\n", what);
  if (FILE* f = std::fopen(errPath.c_str(), "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, f) != nullptr) std::fputs(line, stderr);
    std::fclose(f);
  }
}

struct Figures {
  double seconds;  // median
  long peakKiB;    // largest
};

struct Row {
  long long n;
  std::uint64_t outputBytes;
  long long outputSamples;
  Figures tool;
  Figures limit;
};

Figures summarise(std::vector<Run>& runs) {
  std::sort(runs.begin(), runs.end(),
            [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
  long peak = 0;
  for (const Run& r : runs) peak = std::max(peak, r.peakKiB);
  const std::size_t m = runs.size();
  const double median =
      m % 2 ? runs[m / 2].seconds : 0.5 * (runs[m / 2 - 1].seconds + runs[m / 2].seconds);
  return {median, peak};
}

struct Options {
  int runs = 5;
  std::vector<long long> sizes = {10000, 20000, 100000, 200000, 1000000, 2000000};
  std::string parent;
};

bool parseNumber(const std::string& text, long long& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

bool parseOptions(int argc, char** argv, Options& o) {
  const char* tmp = std::getenv("TMPDIR");
  o.parent = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return false;
    const std::string value = argv[++i];
    if (arg == "--runs") {
      long long r = 0;
      if (!parseNumber(value, r) || r < 1 || r > 100) return false;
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
        if (!parseNumber(value.substr(from, comma - from), n) || n < 20 || n > 200000000)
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

// One size: generate, one unmeasured run of each program, then runs alternating.
bool measure(const Options& o, long long n, Row& row) {
  std::string dir = (fs::path(o.parent) / "vqrconv.XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) {
    std::fprintf(stderr, "conversion_bench: cannot make a scratch directory in %s\n",
                 o.parent.c_str());
    return false;
  }
  const std::string in = dir + "/in", out = dir + "/out", err = dir + "/stderr";
  bool ok = true;
  if (!spawn({CONVERSION_MAKE_INPUT, in, std::to_string(n)}, err).ok) {
    showErrors("the input generator", err);
    ok = false;
  }
  const std::vector<std::string> tool = {VQR2SEC, in, out};
  if (ok && !spawn(tool, err).ok) {
    showErrors("vqr2sec", err);
    ok = false;
  }
  std::vector<std::string> limit = {CONVERSION_WRITE_LIMIT, out,
                                    std::to_string(sizeOf(out + ".vqr"))};
  row.n = n;
  row.outputSamples = channels * ((n - 1) * sampling + 1);
  row.outputBytes = sizeOf(out + ".vqr");
  for (int i = 1; ok && i <= channels; ++i) {
    const std::uint64_t bytes = sizeOf(out + "." + std::to_string(i));
    if (bytes != static_cast<std::uint64_t>(row.outputSamples / channels) * 4) {
      std::fprintf(stderr, "conversion_bench: output channel %d holds %llu bytes\n", i,
                   static_cast<unsigned long long>(bytes));
      ok = false;
    }
    limit.push_back(std::to_string(bytes));
    row.outputBytes += bytes;
  }
  removeOutput(out);
  if (ok && !spawn(limit, err).ok) {
    showErrors("the write limit", err);
    ok = false;
  }
  removeOutput(out);
  std::vector<Run> toolRuns, limitRuns;
  for (int r = 0; ok && r < o.runs; ++r) {
    toolRuns.push_back(spawn(tool, err));
    removeOutput(out);
    limitRuns.push_back(spawn(limit, err));
    removeOutput(out);
    if (!toolRuns.back().ok || !limitRuns.back().ok) {
      showErrors(toolRuns.back().ok ? "the write limit" : "vqr2sec", err);
      ok = false;
    }
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (!ok) return false;
  row.tool = summarise(toolRuns);
  row.limit = summarise(limitRuns);
  return true;
}

double nsPerSample(const Row& r) { return r.tool.seconds * 1e9 / double(r.outputSamples); }

void printRow(const Row& r) {
  const double mb = double(r.outputBytes) / MB;
  std::printf("%9lld %9.1f | %9.2f %8.0f %8.1f | %9.2f %8.0f %8.1f | %6.2f %8.2f\n", r.n, mb,
              r.tool.seconds * 1e3, mb / r.tool.seconds, r.tool.peakKiB / 1024.0,
              r.limit.seconds * 1e3, mb / r.limit.seconds, r.limit.peakKiB / 1024.0,
              r.tool.seconds / r.limit.seconds, nsPerSample(r));
  std::fflush(stdout);
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

// The three targets, at the largest size.
void printTargets(const std::vector<Row>& rows) {
  const Row& big = *std::max_element(rows.begin(), rows.end(),
                                     [](const Row& a, const Row& b) { return a.n < b.n; });
  const double ratio = big.tool.seconds / big.limit.seconds;
  std::printf("\nTargets at n = %lld:\n", big.n);
  std::printf("  time ratio to the write limit   %6.2f  (at most 1.30)  %s\n", ratio,
              verdict(ratio <= 1.3));
  const double boundMiB = double(channels) * double(big.n) * 8.0 / MiB + 64.0;
  const double peakMiB = big.tool.peakKiB / 1024.0;
  std::printf(
      "  peak memory                     %6.1f MiB  (at most %.1f MiB: N*n*8 + 64 MiB)  %s\n",
      peakMiB, boundMiB, verdict(peakMiB <= boundMiB));
  const auto tenth =
      std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.n * 10 == big.n; });
  if (tenth == rows.end()) {
    std::printf("  time per output sample          (no size n/10 = %lld measured)\n", big.n / 10);
    return;
  }
  const double growth = nsPerSample(big) / nsPerSample(*tenth);
  std::printf("  time per output sample          %6.2f  x that at n = %lld (at most 1.30)  %s\n",
              growth, tenth->n, verdict(growth <= 1.3));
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
      "median of %d runs, peak = largest of the runs, %ld cores online, scratch in %s\n\n",
      channels, sampling, o.runs, sysconf(_SC_NPROCESSORS_ONLN), o.parent.c_str());
  std::printf("%9s %9s | %29s | %29s | %6s %8s\n", "", "", "vqr2sec", "write limit", "", "");
  std::printf("%9s %9s | %9s %8s %8s | %9s %8s %8s | %6s %8s\n", "n", "output MB", "ms", "MB/s",
              "peak MiB", "ms", "MB/s", "peak MiB", "ratio", "ns/samp");
  std::vector<Row> rows;
  for (long long n : o.sizes) {
    Row row{};
    if (!measure(o, n, row)) return 1;
    printRow(row);
    rows.push_back(row);
  }
  printTargets(rows);
  return 0;
}
