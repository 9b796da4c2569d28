// How many CPUs the process may run on, for choosing how many channels to convert at once.
#ifndef VQR_TOOL_CPU_COUNT_H
#define VQR_TOOL_CPU_COUNT_H

#include <string>

// The CPUs in the process's affinity mask, bounded by the CPU quota of its control group
// (and of the groups above it) where one is set; at least 1.
int usableCpus();

// The CPUs a quota gives: quota microseconds of CPU time per period, rounded up; 0 when
// there is no quota (a negative quota, or a period that is not positive).
int cpusOfQuota(long long quota, long long period);

// The quota of a cgroup v2 "cpu.max" text ("max 100000" or "150000 100000"), as
// cpusOfQuota gives it; 0 for no quota or a text that cannot be read.
int cpusOfCpuMax(const std::string& text);

#endif  // VQR_TOOL_CPU_COUNT_H
