// chan::copyStored: stored samples appended byte for byte from another channel, by the
// kernel or by reads and writes, and the failures it names.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "chan_fixture.h"
#include "datafile/chan.h"
#include "datafile/codes.h"
#include "datafile/internal/system_calls.h"
#include "support/case_names.h"
#include "support/test_support.h"

namespace {

using testing_support::case_printing::operator<<;

using chan_fixture::described;
using chan_fixture::description;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

// The source: five u2 samples 1..5 in src.1, described as stored from grid index 2.
std::unique_ptr<chan> source(const TempDir& dir) {
  writeFile(dir / "src.1", chan_fixture::stored({1, 2, 3, 4, 5}, 2));
  description d;
  d.offset = 2;
  d.length = 5;
  d.file = "src.1";
  return described(d, dir.path() + "/", vqr_mode::read);
}

struct CopyCase {
  const char* label;
  int first, count;      // of the copy
  std::string expected;  // the target's sample file after a copy of that, appended to "AB"
};

class CopyStored : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyStored, AppendsTheBytesAfterWhatIsStored) {
  TempDir dir;
  auto from = source(dir);
  chan target(dir / "out", 1, vqr_code::u2, 0, vqr_mode::create);
  const unsigned char ab[] = {'A', 'B'};
  ASSERT_EQ(target.writeEncoded(1, ab), vqr_status::ok);
  EXPECT_EQ(target.copyStored(*from, GetParam().first, GetParam().count), vqr_status::ok);
  EXPECT_EQ(target.Samples(), 1 + GetParam().count);
  EXPECT_EQ(target.closeFile(), vqr_status::ok);
  EXPECT_EQ(readFile(dir / "out.1"), "AB" + GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, CopyStored,
    ::testing::Values(CopyCase{"all", 0, 5, chan_fixture::stored({1, 2, 3, 4, 5}, 2)},
                      CopyCase{"a middle part", 1, 3, chan_fixture::stored({2, 3, 4}, 2)},
                      CopyCase{"the last one", 4, 1, chan_fixture::stored({5}, 2)}));

// Where the kernel cannot copy between the two files (another file system, EXDEV; a file
// system or kernel without the call, EINVAL, EOPNOTSUPP, ENOSYS), at once or after a first
// part, the rest is read from the source and written: the bytes that arrive are the
// source's, over more than one block of the fallback.
struct KernelRefusal {
  const char* label;
  int error;
  bool afterAPart;  // the kernel copies a first part, then refuses
};

int refusedWith = 0;
bool copiesAPart = false;

ssize_t refusingCopy(int from, off_t* fromOffset, int to, off_t* toOffset, std::size_t size) {
  if (copiesAPart) {
    copiesAPart = false;
    return system_calls::systemTable().copyFileRange(from, fromOffset, to, toOffset,
                                                     std::min<std::size_t>(size, 4099));
  }
  errno = refusedWith;
  return -1;
}

class CopyStoredByReadsAndWrites : public ::testing::TestWithParam<KernelRefusal> {};

TEST_P(CopyStoredByReadsAndWrites, WritesTheSourcesBytes) {
  TempDir dir;
  constexpr int samples = 1500007;  // 3 MB: three blocks of the fallback and a part
  std::vector<std::uint32_t> values(samples);
  for (int i = 0; i < samples; ++i)
    values[static_cast<std::size_t>(i)] =
        static_cast<std::uint32_t>((std::int64_t(i) * 7919) % 65000);
  const std::string stored = chan_fixture::stored(values, 2);
  writeFile(dir / "src.1", stored);
  description d;
  d.length = samples;
  d.file = "src.1";
  auto from = described(d, dir.path() + "/", vqr_mode::read);
  chan target(dir / "out", 1, vqr_code::u2, 0, vqr_mode::create);
  const unsigned char ab[] = {'A', 'B'};
  ASSERT_EQ(target.writeEncoded(1, ab), vqr_status::ok);

  refusedWith = GetParam().error;
  copiesAPart = GetParam().afterAPart;
  system_calls::table calls = system_calls::systemTable();
  calls.copyFileRange = refusingCopy;
  system_calls::calls() = calls;
  const int status = target.copyStored(*from, 3, samples - 3);
  system_calls::calls() = system_calls::systemTable();

  EXPECT_EQ(status, vqr_status::ok);
  EXPECT_FALSE(copiesAPart);
  EXPECT_EQ(target.closeFile(), vqr_status::ok);
  EXPECT_TRUE(readFile(dir / "out.1") == "AB" + stored.substr(6)) << "not the source's bytes";
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, CopyStoredByReadsAndWrites,
    ::testing::Values(KernelRefusal{"EXDEV", EXDEV, false}, KernelRefusal{"EINVAL", EINVAL, false},
                      KernelRefusal{"EOPNOTSUPP", EOPNOTSUPP, false},
                      KernelRefusal{"ENOSYS", ENOSYS, false},
                      KernelRefusal{"EXDEV_after_a_part", EXDEV, true},
                      KernelRefusal{"EINVAL_after_a_part", EINVAL, true},
                      KernelRefusal{"EOPNOTSUPP_after_a_part", EOPNOTSUPP, true},
                      KernelRefusal{"ENOSYS_after_a_part", ENOSYS, true}),
    testing_support::namedBy(&KernelRefusal::label));

TEST(CopyStoredFailure, NamesTheSideThatFailed) {
  TempDir dir;
  auto from = source(dir);
  {
    chan target(dir / "a", 1, vqr_code::u2, 0, vqr_mode::create);
    EXPECT_EQ(target.copyStored(*from, 3, 3), vqr_status::readFailed);  // past its 5 samples
  }
  {
    chan target(dir / "b", 1, vqr_code::f4, 0, vqr_mode::create);
    EXPECT_EQ(target.copyStored(*from, 0, 1), vqr_status::noStoredForm);  // another code
  }
  {
    auto shortSource = source(dir);
    writeFile(dir / "src.1", chan_fixture::stored({1, 2}, 2));  // shorter than described
    chan target(dir / "c", 1, vqr_code::u2, 0, vqr_mode::create);
    EXPECT_EQ(target.copyStored(*shortSource, 0, 5), vqr_status::readFailed);
  }
  {
    // /dev/full takes no byte: the kernel copy is refused there, and the writes fail.
    description d;
    d.file = "/dev/full";
    auto full = described(d, "", vqr_mode::update);
    auto again = source(dir);
    EXPECT_EQ(full->copyStored(*again, 0, 5), vqr_status::writeFailed);
  }
}

}  // namespace
