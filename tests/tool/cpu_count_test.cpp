// How many CPUs vqr2sec counts on: the affinity mask, bounded by a control group's quota
// (cgroup v2 "cpu.max" texts and v1 values).
#include "jobs/cpu_count.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/case_names.h"
#include "support/test_support.h"

namespace {

using testing_support::case_printing::operator<<;

// The text of a cpu.max file and the CPU count it should give, where 0 stands for no usable quota.
// fields() ties the text alone, leaving the expected count out.
struct QuotaCase {
  const char* text;
  int cpus;
  auto fields() const { return std::tie(text); }
};

class CpuMax : public ::testing::TestWithParam<QuotaCase> {};

TEST_P(CpuMax, CpusOfTheQuota) { EXPECT_EQ(cpusOfCpuMax(GetParam().text), GetParam().cpus); }

// The count is quota over period, rounded up: 150000 / 100000 = 1.5 gives 2, and 1000 / 100000
// still gives 1. "max", an empty text, a quota that is not a whole number and a zero period all
// give 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, CpuMax,
    ::testing::Values(QuotaCase{"max 100000", 0}, QuotaCase{"max", 0},
                      QuotaCase{"200000 100000", 2}, QuotaCase{"150000 100000", 2},
                      QuotaCase{"50000 100000", 1}, QuotaCase{"1000 100000", 1},
                      QuotaCase{"100000 100000\n", 1}, QuotaCase{"1500000 100000", 15},
                      QuotaCase{"", 0}, QuotaCase{"12x 100000", 0}, QuotaCase{"100000 0", 0}));

TEST(CpuQuota, V1Values) {
  EXPECT_EQ(cpusOfQuota(-1, 100000), 0);
  EXPECT_EQ(cpusOfQuota(250000, 100000), 3);
  EXPECT_EQ(cpusOfQuota(100000, 100000), 1);
}

// A cgroup tree made up under a scratch directory: the process's /proc/self/cgroup and
// /proc/self/mountinfo lines (MOUNT standing for the scratch directory), and the files of
// the groups' directories, by their paths below it.
struct TreeCase {
  const char* label;
  std::vector<std::string> cgroup;
  std::vector<std::string> mountinfo;
  std::vector<std::pair<std::string, std::string>> files;
  int cpus;
};

class QuotaTree : public ::testing::TestWithParam<TreeCase> {};

TEST_P(QuotaTree, GivesTheSmallestQuotaUpTheHierarchy) {
  testing_support::TempDir dir;
  // Joins the lines, ending each with a newline. The scratch path is known only at run time, so it
  // replaces MOUNT here, in a copy of each line that leaves the parameter as it was.
  const auto lines = [&](const std::vector<std::string>& texts) {
    std::string all;
    for (std::string text : texts) {
      for (std::size_t at; (at = text.find("MOUNT")) != std::string::npos;)
        text.replace(at, 5, dir.path());
      all += text + "\n";
    }
    return all;
  };
  testing_support::writeFile(dir / "cgroup", lines(GetParam().cgroup));
  testing_support::writeFile(dir / "mountinfo", lines(GetParam().mountinfo));
  for (const auto& [path, text] : GetParam().files) {
    std::string made = dir.path();
    // Makes each parent in turn: "/a/b/cpu.max" makes /a, then /a/b, while "/cpu.max" makes none,
    // as the search starts past the leading slash. mkdir's result is ignored because an earlier
    // file of the case may have made the directory.
    for (std::size_t from = 1, slash; (slash = path.find('/', from)) != std::string::npos;
         from = slash + 1) {
      made = dir.path() + path.substr(0, slash);
      ::mkdir(made.c_str(), 0755);
    }
    testing_support::writeFile(dir.path() + path, text);
  }
  EXPECT_EQ(quotaCpus(dir / "cgroup", dir / "mountinfo"), GetParam().cpus);
}

// In a mountinfo line the fourth field is the mount's root within its hierarchy, the fifth the
// mount point, and the file system type follows the lone dash. Only this line has an optional
// field (shared:4) before the dash, so the type stands at a different position in the two.
const char* const v2Mount = "30 25 0:26 / MOUNT rw,nosuid shared:4 - cgroup2 cgroup2 rw";
const char* const v1Mount = "31 25 0:27 / MOUNT rw - cgroup cgroup rw,cpu,cpuacct";

// The smallest quota on the way up wins: a group at "max" under a parent of 3 CPUs gives 3, and
// one of 1.5 CPUs under a parent of 8 gives 2. In the v1 case the memory line must be passed over
// for the cpu one. Where the mount's root is /pod, the group /elsewhere lies outside it, so the
// cpu.max found there must not count.
INSTANTIATE_TEST_SUITE_P(
    Trees, QuotaTree,
    ::testing::Values(
        TreeCase{"v2, a parent's quota smaller",
                 {"0::/a/b"},
                 {v2Mount},
                 {{"/a/b/cpu.max", "max 100000\n"}, {"/a/cpu.max", "300000 100000\n"}},
                 3},
        TreeCase{"v2, the group's own quota smaller",
                 {"0::/a/b"},
                 {v2Mount},
                 {{"/a/b/cpu.max", "150000 100000\n"}, {"/a/cpu.max", "800000 100000\n"}},
                 2},
        TreeCase{"v2 without a quota", {"0::/a"}, {v2Mount}, {{"/a/cpu.max", "max 100000\n"}}, 0},
        TreeCase{"v2, no cpu.max at all", {"0::/a"}, {v2Mount}, {}, 0},
        TreeCase{"v1 cfs quota",
                 {"5:memory:/job", "4:cpu,cpuacct:/job"},
                 {v1Mount},
                 {{"/job/cpu.cfs_quota_us", "150000\n"}, {"/job/cpu.cfs_period_us", "100000\n"}},
                 2},
        TreeCase{"v1 without a quota",
                 {"4:cpu,cpuacct:/job"},
                 {v1Mount},
                 {{"/job/cpu.cfs_quota_us", "-1\n"}, {"/job/cpu.cfs_period_us", "100000\n"}},
                 0},
        // A container sees its own group as the mount's root.
        TreeCase{"a mount whose root is the group",
                 {"0::/pod/c1"},
                 {"30 25 0:26 /pod/c1 MOUNT rw - cgroup2 cgroup2 rw"},
                 {{"/cpu.max", "100000 100000\n"}},
                 1},
        TreeCase{"a group outside the mount",
                 {"0::/elsewhere"},
                 {"30 25 0:26 /pod MOUNT rw - cgroup2 cgroup2 rw"},
                 {{"/cpu.max", "100000 100000\n"}},
                 0},
        TreeCase{"no cgroup mount", {"0::/a"}, {"22 1 8:1 / / rw - ext4 /dev/sda1 rw"}, {}, 0}));

// No items still give one thread. The count 1LL << 40 does not fit an int: cut to 32 bits it would
// be 0 and give 1 instead of cpus. The guard comes after these checks because they compare with
// the full CPU count; under it, 16 items and a cap of 8 give 1, so the CPUs must be counted anew.
TEST(WorkingThreads, NeverMoreThanTheItemsOrTheCap) {
  const int cpus = usableCpus();
  EXPECT_EQ(workingThreads(0, 8), 1);
  EXPECT_EQ(workingThreads(1, 8), 1);
  EXPECT_EQ(workingThreads(1000, 1), 1);
  EXPECT_EQ(workingThreads(1000, 4), std::min(cpus, 4));
  EXPECT_EQ(workingThreads(3, 1000), std::min(cpus, 3));
  EXPECT_EQ(workingThreads(1LL << 40, 1 << 30), cpus);
  const testing_support::FirstCpuOnly one;
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(workingThreads(16, 8), 1);
}

// The mask is only an upper bound, since a control group's quota on the machine running the test
// may lower the count.
TEST(UsableCpus, WithinTheAffinityMask) {
  cpu_set_t set;
  CPU_ZERO(&set);
  ASSERT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
  const int cpus = usableCpus();
  EXPECT_GE(cpus, 1);
  EXPECT_LE(cpus, CPU_COUNT(&set));
}

// Equality can be asked for here, as the count is at least 1 and the mask allows no more. The
// inner block restores the mask before the result is checked.
TEST(UsableCpus, OneCpuInTheMask) {
  int cpus = 0;
  {
    const testing_support::FirstCpuOnly one;
    ASSERT_TRUE(one.ok());
    cpus = usableCpus();
  }
  EXPECT_EQ(cpus, 1);
}

}  // namespace
