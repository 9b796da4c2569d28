/*
 * Works out how many threads to start from the CPUs this process may really use. The affinity mask
 * gives one bound; the other comes from matching the process's cgroup paths with the mounted
 * hierarchies and reading the quota files from its group up to the mount point. The quota helpers
 * return 0 for no limit, so callers must test for it before taking a minimum. usableCpus and
 * workingThreads combine the bounds and stay at 1 or more.
 */
#include "jobs/cpu_count.h"

#include <sched.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// CPUs in the affinity mask; the mask may need more than a cpu_set_t on large machines.
int affinityCpus() {
  // The kernel refuses a mask smaller than its own, so a failed call is tried again with twice the
  // size, up to 65536 CPUs; past that the answer is 1.
  for (std::size_t size = CPU_SETSIZE; size <= (1u << 16); size *= 2) {
    cpu_set_t* set = CPU_ALLOC(size);
    if (set == nullptr) return 1;
    const std::size_t bytes = CPU_ALLOC_SIZE(size);
    CPU_ZERO_S(bytes, set);
    const bool got = ::sched_getaffinity(0, bytes, set) == 0;
    const int count = got ? CPU_COUNT_S(bytes, set) : 0;
    CPU_FREE(set);
    if (got) return std::max(1, count);
  }
  return 1;
}

std::vector<std::string> fields(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

bool hasItem(const std::string& list, const std::string& item) {
  std::istringstream in(list);
  for (std::string part; std::getline(in, part, ',');)
    if (part == item) return true;
  return false;
}

bool readNumber(const std::string& path, long long& value) {
  std::ifstream in(path);
  return static_cast<bool>(in >> value);
}

// The quota of one cgroup directory, v2 or v1; 0 for none.
int quotaOf(const std::string& dir, bool v2) {
  if (v2) {
    std::ifstream in(dir + "/cpu.max");
    std::string text;
    return std::getline(in, text) ? cpusOfCpuMax(text) : 0;
  }
  long long quota = -1, period = 0;
  if (!readNumber(dir + "/cpu.cfs_quota_us", quota) ||
      !readNumber(dir + "/cpu.cfs_period_us", period))
    return 0;
  return cpusOfQuota(quota, period);
}

}  // namespace

// v2: the cgroup2 mount and the "0::" line; v1: the mount holding the cpu controller and
// the line naming it.
int quotaCpus(const std::string& cgroups, const std::string& mountsFile) {
  std::ifstream groups(cgroups);
  std::string v2Path, v1Path;
  for (std::string line; std::getline(groups, line);) {
    // Only the first two colons split the line, so a path may hold more: 4:cpu,cpuacct:/a/b gives
    // the list cpu,cpuacct and the path /a/b.
    const std::size_t first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (line.compare(0, first, "0") == 0 && controllers.empty()) v2Path = path;
    if (hasItem(controllers, "cpu")) v1Path = path;
  }
  std::ifstream mounts(mountsFile);
  int best = 0;
  for (std::string line; std::getline(mounts, line);) {
    // id parent dev root mountpoint options [optional...] - type source superoptions
    const std::vector<std::string> f = fields(line);
    const auto dash = std::find(f.begin(), f.end(), "-");
    if (f.size() < 5 || dash == f.end() || f.end() - dash < 4) continue;
    const std::string& type = dash[1];
    const bool v2 = type == "cgroup2";
    if (!(v2 && !v2Path.empty()) &&
        !(type == "cgroup" && hasItem(dash[3], "cpu") && !v1Path.empty()))
      continue;
    const std::string& root = f[3];
    std::string path = v2 ? v2Path : v1Path;
    // The mount shows the hierarchy from root on: the group lies below it, if at all.
    if (root != "/") {
      if (path.compare(0, root.size(), root) != 0) continue;
      path = path.substr(root.size());
    }
    // From top /cg and path /a/b this reads /cg/a/b, /cg/a and /cg, since a limit on a group above
    // binds too; the smallest one found is kept.
    const std::string top = f[4];
    for (;;) {
      const int cpus = quotaOf(top + path, v2);
      if (cpus > 0) best = best == 0 ? cpus : std::min(best, cpus);
      if (path.empty() || path == "/") break;
      path.resize(path.rfind('/'));
    }
  }
  return best;
}

int cpusOfQuota(long long quota, long long period) {
  if (quota < 0 || period <= 0) return 0;
  // Adding period - 1 rounds up: 150000 per 100000 gives 249999 / 100000 = 2. A quota of 0 still
  // gives 1, as 0 would mean no limit.
  return static_cast<int>(std::max<long long>(1, (quota + period - 1) / period));
}

int cpusOfCpuMax(const std::string& text) {
  std::istringstream in(text);
  std::string quota;
  long long period = 0;
  if (!(in >> quota >> period) || quota == "max") return 0;
  long long value = 0;
  std::istringstream number(quota);
  // Text left over after the digits, as in 12x, leaves the stream short of its end and counts as
  // no quota.
  if (!(number >> value) || !number.eof()) return 0;
  return cpusOfQuota(value, period);
}

int usableCpus() {
  const int affinity = affinityCpus();
  const int quota = quotaCpus("/proc/self/cgroup", "/proc/self/mountinfo");
  return quota > 0 ? std::min(affinity, quota) : affinity;
}

int workingThreads(long long items, int cap) {
  const long long most = std::min<long long>({items, cap, usableCpus()});
  return static_cast<int>(std::max<long long>(1, most));
}
