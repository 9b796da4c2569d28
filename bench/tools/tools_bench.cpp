// The benchmark of vqrcp and vqrcat, each against the plainest way to move the same bytes:
//
//   copy: vqrcp of a recording of 4 f4 channels (320 MB at the default size) against
//         cp --reflink=never of its files;
//   cut:  vqrcp --from N/4 --count N/2 (half of it) against conversion_write_limit
//         writing the same bytes into the same number of files;
//   join: vqrcat of D daily recordings of 6 f4 channels at 1 s (757 MB at 365 days)
//         against cat of their sample files into one file per channel.
//
// Both sides are synced alike: every file that either writes is synced (sync --data,
// fdatasync each) before its run ends, so that each side's time holds its data on disk.
//
//   tools_bench [--runs R] [--samples N] [--days D] [--dir PARENT]
//
// Everything happens in a scratch directory under PARENT (default $TMPDIR, else /tmp),
// removed at the end; the file system it lies on is named in the output, since what a
// copy costs depends on it (a file system that shares extents copies nothing). Each pair
// does one unmeasured run of each program, then R rounds running them in turn; before
// every run the scratch file system is synced (sync -f, not measured), so that no run
// pays for what the one before left dirty, and every output is removed after its run.
// Times are medians with the fastest and slowest runs, peak resident memory (wait4) the
// largest of the runs.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/child_runs.h"
#include "bench/support/scratch_space.h"
#include "bench/support/whole_number.h"

namespace {

namespace fs = std::filesystem;
using child_runs::Figures;
using child_runs::Run;
using child_runs::spawn;
using scratch_space::freeBytes;
using scratch_space::sizeOf;

constexpr double MB = 1e6;
constexpr double peakBoundMiB = 32.0;
constexpr int longChannels = 4;
constexpr int dayChannels = 6;
constexpr long long daySamples = 86400;

struct Options {
  int runs = 5;
  long long samples = 20000000;
  int days = 365;
  std::string parent;
};

bool parseOptions(int argc, char** argv, Options& o) {
  o.parent = scratch_space::defaultParent();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return false;
    const std::string value = argv[++i];
    long long n = 0;
    if (arg == "--dir") {
      o.parent = value;
    } else if (!whole_number::parse(value, n)) {
      return false;
    } else if (arg == "--runs" && n >= 1 && n <= 100) {
      o.runs = static_cast<int>(n);
    } else if (arg == "--samples" && n >= 100 && n <= 500000000) {
      o.samples = n;
    } else if (arg == "--days" && n >= 2 && n <= 3660) {
      o.days = static_cast<int>(n);
    } else {
      return false;
    }
  }
  return true;
}

// Every file in dir whose name starts with prefix.
void removeFiles(const std::string& dir, const std::string& prefix) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (entry.path().filename().string().compare(0, prefix.size(), prefix) == 0)
      fs::remove(entry.path(), ec);
}

// One program of ours against the plain way to move the same bytes.
struct Pair {
  const char* label;      // what is measured
  const char* limitName;  // what it is measured against
  std::vector<std::string> tool, limit;
  std::function<void()> clean;  // removes the outputs of either
  double goal;                  // the largest ratio allowed
  std::uint64_t bytes;          // the output's bytes
  Figures toolFigures{}, limitFigures{};
  double ratio() const { return toolFigures.seconds / limitFigures.seconds; }
};

bool measure(const Options& o, const std::string& scratch, Pair& pair) {
  const std::string err = scratch + "/stderr";
  const std::vector<std::string> sync = {"sync", "-f", scratch};
  std::vector<Run> tool, limit;
  for (int r = -1; r < o.runs; ++r) {  // run -1: the unmeasured one
    for (int which = 0; which < 2; ++which) {
      spawn(sync, err);
      const Run run = spawn(which == 0 ? pair.tool : pair.limit, err);
      pair.clean();
      if (!run.ok) {
        child_runs::showErrors("tools_bench", which == 0 ? pair.label : pair.limitName, err);
        return false;
      }
      if (r >= 0) (which == 0 ? tool : limit).push_back(run);
    }
  }
  pair.toolFigures = child_runs::summarise(tool);
  pair.limitFigures = child_runs::summarise(limit);
  return true;
}

double mib(long kib) { return static_cast<double>(kib) / 1024.0; }

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parseOptions(argc, argv, o)) {
    std::fprintf(stderr, "usage: tools_bench [--runs R] [--samples N] [--days D] [--dir PARENT]\n");
    return 2;
  }
  const std::uint64_t longBytes = std::uint64_t(o.samples) * longChannels * 4;
  const std::uint64_t daysBytes = std::uint64_t(o.days) * dayChannels * daySamples * 4;
  // The inputs, and the largest output of each kind next to them.
  const std::uint64_t needed = 2 * longBytes + 2 * daysBytes + (std::uint64_t{256} << 20);
  if (freeBytes(o.parent) < needed) {
    std::fprintf(stderr, "tools_bench: needs %.0f MB free in %s, %.0f MB are\n",
                 double(needed) / MB, o.parent.c_str(), double(freeBytes(o.parent)) / MB);
    return 1;
  }
  scratch_space::Scratch scratch("tools_bench", o.parent, "vqrtools");
  if (!scratch.made) return 1;
  const std::string dir = scratch.dir, err = dir + "/stderr";
  const std::string days = dir + "/days", cpDir = dir + "/cp", catDir = dir + "/cat";
  for (const std::string& d : {days, cpDir, catDir}) fs::create_directory(d);
  if (!spawn({TOOLS_MAKE_RECORDINGS, "long", dir + "/in", std::to_string(o.samples)}, err).ok) {
    child_runs::showErrors("tools_bench", "the recording's generator", err);
    return 1;
  }
  if (!spawn({TOOLS_MAKE_RECORDINGS, "days", days, std::to_string(o.days)}, err).ok) {
    child_runs::showErrors("tools_bench", "the days' generator", err);
    return 1;
  }

  std::printf(
      "vqrcp and vqrcat against the plain ways to move their bytes: median of %d runs,\n"
      "peak = largest of the runs, each run after sync -f of the scratch file system,\n"
      "%ld cores online, scratch in %s\n  on %s\n\n",
      o.runs, sysconf(_SC_NPROCESSORS_ONLN), dir.c_str(), child_runs::fileSystemOf(dir).c_str());

  std::vector<std::string> inFiles = {dir + "/in.vqr"};
  for (int k = 1; k <= longChannels; ++k) inFiles.push_back(dir + "/in." + std::to_string(k));
  // A tool's run, then its output's files synced: "$0" is the output's name.
  const auto synced = [](const std::string& out, std::vector<std::string> command) {
    std::vector<std::string> run = {"sh", "-c", "\"$@\" && sync --data \"$0\".*", out};
    run.insert(run.end(), command.begin(), command.end());
    return run;
  };
  std::vector<std::string> cp = {
      "sh", "-c", "cp --reflink=never -- \"$@\" \"$0\" && sync --data \"$0\"/*", cpDir};
  cp.insert(cp.end(), inFiles.begin(), inFiles.end());
  Pair copy{"vqrcp, the whole recording",
            "cp --reflink=never, synced",
            synced(dir + "/out", {VQRCP, dir + "/in", dir + "/out"}),
            cp,
            [&] {
              removeFiles(dir, "out");
              removeFiles(cpDir, "in");
            },
            1.2,
            longBytes};

  // The cut's output, made once, gives the sizes that the write limit writes.
  const std::vector<std::string> cutArgs = {VQRCP,
                                            dir + "/in",
                                            dir + "/cut",
                                            "--from",
                                            std::to_string(o.samples / 4),
                                            "--count",
                                            std::to_string(o.samples / 2)};
  if (!spawn(cutArgs, err).ok) {
    child_runs::showErrors("tools_bench", "the cut", err);
    return 1;
  }
  std::vector<std::string> limit = {CONVERSION_WRITE_LIMIT, "--durable", dir + "/lim",
                                    std::to_string(sizeOf(dir + "/cut.vqr"))};
  std::uint64_t cutBytes = 0;
  for (int k = 1; k <= longChannels; ++k) {
    const std::uint64_t bytes = sizeOf(dir + "/cut." + std::to_string(k));
    limit.push_back(std::to_string(bytes));
    cutBytes += bytes;
  }
  removeFiles(dir, "cut");
  if (cutBytes != longBytes / 4 * 2) {
    std::fprintf(stderr, "tools_bench: the cut holds %llu bytes\n",
                 static_cast<unsigned long long>(cutBytes));
    return 1;
  }
  Pair cut{"vqrcp, half of it (--from, --count)",
           "the write limit, synced, as many",
           synced(dir + "/cut", cutArgs),
           limit,
           [&] {
             removeFiles(dir, "cut");
             removeFiles(dir, "lim");
           },
           1.2,
           cutBytes};

  std::vector<std::string> join = {VQRCAT};
  for (int d = 1; d <= o.days; ++d) {
    char name[16];
    std::snprintf(name, sizeof name, "/day%03d", d);
    join.push_back(days + name);
  }
  join.push_back(dir + "/joined");
  const std::string catLoop =
      "for c in 1 2 3 4 5 6; do cat \"$0\"/day*.\"$c\" > \"$1/cat.$c\" || "
      "exit 1; done && sync --data \"$1\"/cat.*";
  Pair cat{"vqrcat, the daily recordings",
           "cat per channel, synced",
           synced(dir + "/joined", join),
           {"sh", "-c", catLoop, days, catDir},
           [&] {
             removeFiles(dir, "joined");
             removeFiles(catDir, "cat");
           },
           1.2,
           daysBytes};

  std::printf("%-38s %8s | %9s %13s %8s | %-30s %9s %13s | %6s\n", "", "out MB", "s", "range",
              "peak MiB", "against", "s", "range", "ratio");
  Pair* pairs[] = {&copy, &cut, &cat};
  for (Pair* p : pairs) {
    if (!measure(o, dir, *p)) return 1;
    std::printf("%-38s %8.1f | %9.3f %6.3f-%6.3f %8.1f | %-30s %9.3f %6.3f-%6.3f | %6.2f\n",
                p->label, double(p->bytes) / MB, p->toolFigures.seconds, p->toolFigures.shortest,
                p->toolFigures.longest, mib(p->toolFigures.peakKiB), p->limitName,
                p->limitFigures.seconds, p->limitFigures.shortest, p->limitFigures.longest,
                p->ratio());
    std::fflush(stdout);
  }
  std::printf("(%lld samples a channel; %d days of %d channels)\n\nTargets:\n", o.samples, o.days,
              dayChannels);
  double peak = 0;
  for (const Pair* p : pairs) {
    std::printf("  %-38s %5.2f  (at most %.1f)  %s\n", p->label, p->ratio(), p->goal,
                verdict(p->ratio() <= p->goal));
    peak = std::max(peak, mib(p->toolFigures.peakKiB));
  }
  std::printf("  %-38s %5.1f MiB  (at most %.0f MiB)  %s\n", "peak memory, every run", peak,
              peakBoundMiB, verdict(peak <= peakBoundMiB));
  return 0;
}
