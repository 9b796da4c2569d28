// The cost of durable samples: vqr2sec, vqrcp (the whole recording, and half of it) and
// vqrcat, each as built here (its sample files synced before the commit) and as built
// before that change (a build directory given with --before), against two floors writing
// the same bytes into as many files, one thread per file, reserved as the program
// reserves them: the durable floor (each sample file fdatasynced by its thread, then the
// header written and fsynced and the directory synced) and the page-cache floor (no sync).
//
//   durable_bench --before BUILD_DIR [--runs R] [--samples N] [--copy N] [--days D]
//                 [--dir PARENT]
//
// N: the conversion's input samples a channel (4 channels at 10 s, output 40 bytes an
// input sample: 2*10^6 gives 320 MB); --copy: samples a channel of the recording that
// vqrcp copies (4 f4 channels, 16 bytes a sample: 2*10^7 gives 320 MB); D: daily
// recordings of 6 f4 channels that vqrcat joins (2.07 MB a day). Every run follows a
// sync -f of the scratch file system (not measured), so that none pays for the dirty
// pages of the one before; each output is removed after its run. Times are medians of R
// rounds (default 5) after one unmeasured round, the programs taking turns.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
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
using child_runs::summarise;
using scratch_space::sizeOf;

struct Options {
  std::string before;  // a build directory of the tree before durable samples
  int runs = 5;
  long long samples = 2000000, copy = 20000000, days = 100;
  std::string parent = scratch_space::defaultParent();
};

bool parseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i], value = argv[i + 1];
    long long n = 0;
    if (arg == "--before") {
      o.before = value;
    } else if (arg == "--dir") {
      o.parent = value;
    } else if (!whole_number::parse(value, n) || n < 1) {
      return false;
    } else if (arg == "--runs") {
      o.runs = static_cast<int>(n);
    } else if (arg == "--samples") {
      o.samples = n;
    } else if (arg == "--copy") {
      o.copy = n;
    } else if (arg == "--days") {
      o.days = n;
    } else {
      return false;
    }
  }
  return argc % 2 == 1 && !o.before.empty();
}

void removeOutput(const std::string& base) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fs::path(base).parent_path(), ec)) {
    const std::string name = entry.path().filename().string();
    const std::string stem = fs::path(base).filename().string() + ".";
    if (name.compare(0, stem.size(), stem) == 0) fs::remove(entry.path(), ec);
  }
}

// The floors' arguments for the output that a run left under base: the header's size,
// then each sample file's, as conversion_write_limit takes them.
std::vector<std::string> sizesOf(const std::string& base) {
  std::vector<std::string> sizes = {base, std::to_string(sizeOf(base + ".vqr"))};
  for (int n = 1; fs::exists(base + "." + std::to_string(n)); ++n)
    sizes.push_back(std::to_string(sizeOf(base + "." + std::to_string(n))));
  return sizes;
}

struct Row {
  const char* what;
  double outMB = 0;
  Figures after, before, durable, pageCache;
};

// Times the program as built here and before, and the two floors, taking turns.
bool measure(const Options& o, const std::string& scratch, const char* what,
             const std::vector<std::string>& after, const std::vector<std::string>& before,
             const std::string& out, bool reserves, Row& row) {
  const std::string err = scratch + "/stderr";
  if (!spawn(after, err).ok) {
    child_runs::showErrors("durable_bench", what, err);
    return false;
  }
  const std::vector<std::string> sizes = sizesOf(out);
  double bytes = 0;
  for (std::size_t i = 1; i < sizes.size(); ++i) bytes += std::stod(sizes[i]);
  removeOutput(out);
  std::vector<std::string> durable = {CONVERSION_WRITE_LIMIT, "--parallel", "--durable"};
  std::vector<std::string> pageCache = {CONVERSION_WRITE_LIMIT, "--parallel"};
  if (reserves) {
    durable.push_back("--reserve");
    pageCache.push_back("--reserve");
  }
  durable.insert(durable.end(), sizes.begin(), sizes.end());
  pageCache.insert(pageCache.end(), sizes.begin(), sizes.end());
  const std::vector<std::string>* programs[] = {&after, &before, &durable, &pageCache};
  std::vector<Run> runs[4];
  const std::vector<std::string> sync = {"sync", "-f", scratch};
  for (int r = -1; r < o.runs; ++r) {
    for (int p = 0; p < 4; ++p) {
      spawn(sync, err);
      const Run run = spawn(*programs[p], err);
      removeOutput(out);
      if (!run.ok) {
        child_runs::showErrors("durable_bench", what, err);
        return false;
      }
      if (r >= 0) runs[p].push_back(run);
    }
  }
  row = {what,
         bytes / 1e6,
         summarise(runs[0]),
         summarise(runs[1]),
         summarise(runs[2]),
         summarise(runs[3])};
  return true;
}

void printRow(const Row& r) {
  std::printf("%-34s %8.1f | %7.3f %7.3f | %7.3f %7.3f | %6.2f %6.2f %6.2f\n", r.what, r.outMB,
              r.after.seconds, r.before.seconds, r.durable.seconds, r.pageCache.seconds,
              r.after.seconds / r.durable.seconds, r.after.seconds / r.pageCache.seconds,
              r.before.seconds / r.pageCache.seconds);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parseOptions(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: durable_bench --before BUILD_DIR [--runs R] [--samples N] [--copy N] "
                 "[--days D] [--dir PARENT]\n");
    return 2;
  }
  const scratch_space::Scratch scratch("durable_bench", o.parent, "vqrdurable");
  if (!scratch.made) return 1;
  const std::string dir = scratch.dir, err = dir + "/stderr";
  const std::string conversionIn = dir + "/conv", copyIn = dir + "/rec", days = dir + "/days";
  fs::create_directory(days);
  if (!spawn({CONVERSION_MAKE_INPUT, conversionIn, std::to_string(o.samples)}, err).ok ||
      !spawn({TOOLS_MAKE_RECORDINGS, "long", copyIn, std::to_string(o.copy)}, err).ok ||
      !spawn({TOOLS_MAKE_RECORDINGS, "days", days, std::to_string(o.days)}, err).ok) {
    child_runs::showErrors("durable_bench", "an input generator", err);
    return 1;
  }
  std::vector<std::string> dayNames;
  for (const auto& entry : fs::directory_iterator(days)) {
    const std::string name = entry.path().string();
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".vqr") == 0)
      dayNames.push_back(name.substr(0, name.size() - 4));
  }
  std::sort(dayNames.begin(), dayNames.end());

  std::printf(
      "durable samples: each program as built here (samples synced before the commit) and\n"
      "before (%s), against the durable floor (the same bytes, a thread per file, each\n"
      "fdatasynced, then the header fsynced and the directory) and the page-cache floor (no\n"
      "sync); median of %d runs, each after sync -f, %ld cores online, scratch in %s\n\n",
      o.before.c_str(), o.runs, sysconf(_SC_NPROCESSORS_ONLN), dir.c_str());
  std::printf("%-34s %8s | %7s %7s | %7s %7s | %6s %6s %6s\n", "", "out MB", "after", "before",
              "durable", "cache", "after/", "after/", "before/");
  std::printf("%-34s %8s | %7s %7s | %7s %7s | %6s %6s %6s\n", "", "", "s", "s", "floor s",
              "floor s", "dur", "cache", "cache");
  const std::string out = dir + "/out";
  const std::string vqr2secBefore = o.before + "/tool/vqr2sec",
                    vqrcpBefore = o.before + "/vqrcp/vqrcp",
                    vqrcatBefore = o.before + "/vqrcat/vqrcat";
  const std::string quarter = std::to_string(o.copy / 4), half = std::to_string(o.copy / 2);
  std::vector<std::string> join = {VQRCAT}, joinBefore = {vqrcatBefore};
  join.insert(join.end(), dayNames.begin(), dayNames.end());
  joinBefore.insert(joinBefore.end(), dayNames.begin(), dayNames.end());
  join.push_back(out);
  joinBefore.push_back(out);
  struct Case {
    const char* what;
    std::vector<std::string> after, before;
    bool reserves;
  } cases[] = {
      {"vqr2sec", {VQR2SEC, conversionIn, out}, {vqr2secBefore, conversionIn, out}, true},
      {"vqrcp, the whole recording", {VQRCP, copyIn, out}, {vqrcpBefore, copyIn, out}, false},
      {"vqrcp, half of it (--from, --count)",
       {VQRCP, copyIn, out, "--from", quarter, "--count", half},
       {vqrcpBefore, copyIn, out, "--from", quarter, "--count", half},
       true},
      {"vqrcat, the daily recordings", join, joinBefore, true},
  };
  for (const Case& c : cases) {
    Row row;
    if (!measure(o, dir, c.what, c.after, c.before, out, c.reserves, row)) return 1;
    printRow(row);
  }
  return 0;
}
