// Looking up channels by number through the index beside the channel list: the list keeps
// its order, the last of two channels with one number wins, and removing a channel keeps
// every other lookup right.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datafile/vqr.h"
#include "support/test_support.h"
#include "vqr_files.h"

namespace {

using testing_support::TempDir;
using testing_support::writeFile;
using vqr_files::numbers;

std::string channelSection(int number) {
  return "[channel]\n channel{" + std::to_string(number) +
         "}\n code{f4}\n offset{0}\n length{0}\n file{rec." + std::to_string(number) + "}\n";
}

// A header listing channels 5, 9, 5, 2 (two channels numbered 5).
void writeDuplicates(const TempDir& dir) {
  writeFile(dir / "rec.vqr",
            "#vqrTXT0\n[info]\n date{1 jan 2000 0:0:0}\n sampling{1s}\n file{rec}\n" +
                channelSection(5) + channelSection(9) + channelSection(5) + channelSection(2) +
                "[]\n");
}

TEST(ChannelIndex, LastOfADuplicateNumberWinsUntilRemoved) {
  TempDir dir;
  writeDuplicates(dir);
  vqr up;
  ASSERT_TRUE(up.open(dir / "rec"));
  EXPECT_EQ(up.lchan(5), 2);
  EXPECT_EQ(up.lchan(9), 1);
  EXPECT_EQ(up.lchan(2), 3);
  ASSERT_TRUE(up.remove(5));  // the later one: the earlier is found again
  EXPECT_EQ(numbers(up), (std::vector<int>{5, 9, 2}));
  EXPECT_EQ(up.lchan(5), 0);
  EXPECT_EQ(up.lchan(2), 2);
  ASSERT_TRUE(up.remove(5));
  EXPECT_EQ(up.lchan(5), -1);
  EXPECT_EQ(up.lchan(9), 0);
  EXPECT_EQ(up.lchan(2), 1);
  EXPECT_EQ(up.add(9, vqr_code::f4, 0), nullptr);
  EXPECT_EQ(up.Status(), vqr_status::duplicateChannel);
}

TEST(ChannelIndex, ManyChannelsInAnyOrder) {
  TempDir dir;
  vqr out;
  out.create(dir / "rec");
  constexpr int n = 3000;
  for (int i = 0; i < n; ++i) ASSERT_NE(out.add((i * 7919) % n, vqr_code::f4, 0), nullptr);
  ASSERT_EQ(out.Channels(), n);
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(out.lchan((i * 7919) % n), i);
    ASSERT_EQ(out.Chan(i)->Channel(), (i * 7919) % n);
  }
  ASSERT_TRUE(out.remove(0));
  EXPECT_EQ(out.lchan(7919 % n), 0);
  EXPECT_EQ(out.lchan(0), -1);
  out.clear_chans();
  EXPECT_EQ(out.lchan(7919 % n), -1);
}

}  // namespace
