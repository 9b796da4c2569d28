// Why a staged output refuses its name: the caller reports the name, the directory in the
// way or the lock, so refusal() and refusedFile() must name the right one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "datafile/staged_output.h"
#include "support/test_support.h"

namespace {

using testing_support::TempDir;
using Refusal = StagedOutput::Refusal;

TEST(StagedRefusal, NamesWhatIsRefused) {
  const TempDir dir;
  ASSERT_EQ(::mkdir((dir / "h.vqr").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((dir / "s.2").c_str(), 0700), 0);
  const struct {
    std::string base;
    Refusal why;
    std::string file;
  } cases[] = {
      {dir / "bad\x01name", Refusal::name, ""},
      {dir / "missing/f", Refusal::name, ""},
      {dir / "h", Refusal::inTheWay, dir / "h.vqr"},
      {dir / "s", Refusal::inTheWay, dir / "s.2"},
  };
  for (const auto& c : cases) {
    StagedOutput staged(c.base);
    EXPECT_FALSE(staged.prepare(2)) << c.base;
    EXPECT_EQ(staged.refusal(), c.why) << c.base;
    if (!c.file.empty()) {
      EXPECT_EQ(staged.refusedFile(), c.file);
    }
  }
}

TEST(StagedRefusal, ASecondOutputOfTheSameNameWaitsForNoLock) {
  const TempDir dir;
  StagedOutput first(dir / "f");
  ASSERT_TRUE(first.prepare(1));
  EXPECT_EQ(first.refusal(), Refusal::none);
  StagedOutput second(dir / "f");
  EXPECT_FALSE(second.prepare(1));
  EXPECT_EQ(second.refusal(), Refusal::lockHeld);
  EXPECT_EQ(second.refusedFile(), dir / "f.vqr.lock");
}

}  // namespace
