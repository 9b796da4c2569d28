// How many threads a program may work on: the one rule that every program and the Python
// module follow. The CPUs the process may run on are those of its affinity mask (taskset,
// a batch system's binding), bounded by the CPU quota of its control group and of the
// groups above it (a container's or a job's limit), where one is set; a program never
// starts more threads than that, nor more than its work items or its own cap.
#ifndef VQR_JOBS_CPU_COUNT_H
#define VQR_JOBS_CPU_COUNT_H

#include <string>

// The CPUs in the process's affinity mask, bounded by the CPU quota of its control group
// (and of the groups above it) where one is set; at least 1.
int usableCpus();

// The threads for items work items under a program's cap: usableCpus(), never more than
// items or cap; at least 1 (the calling thread, which a run of one does its work on).
int workingThreads(long long items, int cap);

// The CPUs a quota gives: quota microseconds of CPU time per period, rounded up; 0 when
// there is no quota (a negative quota, or a period that is not positive).
int cpusOfQuota(long long quota, long long period);

// The quota of a cgroup v2 "cpu.max" text ("max 100000" or "150000 100000"), as
// cpusOfQuota gives it; 0 for no quota or a text that cannot be read.
int cpusOfCpuMax(const std::string& text);

// The smallest quota from the process's group up to the top of its hierarchy, as the
// files cgroups (the form of /proc/self/cgroup) and mounts (that of
// /proc/self/mountinfo) give them: cgroup v2's "cpu.max" and v1's "cpu.cfs_quota_us"
// and "cpu.cfs_period_us" in the groups' directories below the mount points; 0 for none.
int quotaCpus(const std::string& cgroups, const std::string& mounts);

#endif  // VQR_JOBS_CPU_COUNT_H
