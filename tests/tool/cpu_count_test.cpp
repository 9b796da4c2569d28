// How many CPUs vqr2sec counts on: the affinity mask, bounded by a control group's quota
// (cgroup v2 "cpu.max" texts and v1 values).
#include "tool/cpu_count.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <ostream>

#include "support/case_names.h"
#include "support/test_support.h"

namespace {

using testing_support::case_printing::operator<<;

struct QuotaCase {
  const char* text;
  int cpus;
  auto fields() const { return std::tie(text); }
};

class CpuMax : public ::testing::TestWithParam<QuotaCase> {};

TEST_P(CpuMax, CpusOfTheQuota) { EXPECT_EQ(cpusOfCpuMax(GetParam().text), GetParam().cpus); }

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

TEST(UsableCpus, WithinTheAffinityMask) {
  cpu_set_t set;
  CPU_ZERO(&set);
  ASSERT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
  const int cpus = usableCpus();
  EXPECT_GE(cpus, 1);
  EXPECT_LE(cpus, CPU_COUNT(&set));
}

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
