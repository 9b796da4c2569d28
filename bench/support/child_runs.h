// What the benchmark drivers share: a program run as a child, timed from spawn to exit
// with its peak resident memory from wait4, the median and the largest of many runs,
// and the file system that a scratch directory lies on.
#ifndef VQR_BENCH_SUPPORT_CHILD_RUNS_H
#define VQR_BENCH_SUPPORT_CHILD_RUNS_H

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace child_runs {

struct Run {
  double seconds = 0;
  long peakKiB = 0;
  bool ok = false;
};

// Runs args (searched in PATH) with standard output to /dev/null and standard error to
// errPath. The driver should stay small, since a child's peak includes the few pages it
// shares with its parent before exec.
inline Run spawn(const std::vector<std::string>& args, const std::string& errPath) {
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
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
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

// Copies what a failed run wrote to its standard error (errPath) to ours.
inline void showErrors(const char* driver, const char* what, const std::string& errPath) {
  std::fprintf(stderr, "%s: %s failed; its standard error:\n", driver, what);
  if (FILE* f = std::fopen(errPath.c_str(), "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, f) != nullptr) std::fputs(line, stderr);
    std::fclose(f);
  }
}

struct Figures {
  double seconds = 0;   // median
  long peakKiB = 0;     // largest
  double longest = 0;   // the slowest run's seconds
  double shortest = 0;  // the fastest run's seconds
};

inline Figures summarise(std::vector<Run> runs) {
  std::sort(runs.begin(), runs.end(),
            [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
  long peak = 0;
  for (const Run& r : runs) peak = std::max(peak, r.peakKiB);
  const std::size_t m = runs.size();
  const double median =
      m % 2 ? runs[m / 2].seconds : 0.5 * (runs[m / 2 - 1].seconds + runs[m / 2].seconds);
  return {median, peak, runs.empty() ? 0.0 : runs.back().seconds,
          runs.empty() ? 0.0 : runs.front().seconds};
}

// The file system that dir (an absolute path without symlinks) lies on, from the mount
// table: "ext4 on /dev/vda mounted at / (rw,relatime,discard)"; "" when not found.
inline std::string fileSystemOf(const std::string& dir) {
  std::ifstream mounts("/proc/self/mountinfo");
  std::string line, best, bestPoint;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, point, options, word;
    fields >> id >> parent >> device >> root >> point >> options;
    while (fields >> word && word != "-") {
    }
    std::string type, source, super;
    fields >> type >> source >> super;
    const bool inside = dir.compare(0, point.size(), point) == 0 &&
                        (point == "/" || dir.size() == point.size() || dir[point.size()] == '/');
    if (inside && point.size() >= bestPoint.size()) {
      bestPoint = point;
      best = type + " on " + source + " mounted at " + point + " (" + options + "," + super + ")";
    }
  }
  return best;
}

}  // namespace child_runs

#endif  // VQR_BENCH_SUPPORT_CHILD_RUNS_H
