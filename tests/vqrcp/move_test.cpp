// vqrcp --move: each sample file is linked under its new name, not copied; where the
// system refuses the link (another file system, a link not allowed) or the file holds
// more than its stored samples, the samples are copied instead. Either way the old names
// are gone and the new recording reads as the old one did.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "datafile/internal/system_calls.h"
#include "datafile/paths.h"
#include "support/case_names.h"
#include "support/recordings.h"
#include "support/test_support.h"
#include "vqrcp/copy.h"
#include "vqrcp/options.h"

namespace {

using testing_support::case_printing::operator<<;

using testing_support::readFile;
using testing_support::TempDir;

// The errno with which a link of an open read-only file fails (0: none does). The staged
// writer also links its own new files, which it holds open for writing: those are made.
int refusal = 0;

int linkOrRefuse(int fd, int dir, const char* name) {
  if (refusal != 0 && (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
    errno = refusal;
    return -1;
  }
  return system_calls::systemTable().linkUnnamed(fd, dir, name);
}

struct RefusedLinks {
  explicit RefusedLinks(int error) {
    refusal = error;
    system_calls::table calls = system_calls::systemTable();
    calls.linkUnnamed = linkOrRefuse;
    system_calls::calls() = calls;
  }
  ~RefusedLinks() {
    system_calls::calls() = system_calls::systemTable();
    refusal = 0;
  }
};

ino_t inodeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

struct MoveCase {
  const char* label;
  int refusal;        // errno of a refused link, 0: links are made
  bool longerFile;    // rec.2 holds bytes past its stored samples
  bool linkedExpect;  // whether the files that hold just their samples are linked
};

class Moves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(Moves, PutTheSameSamplesUnderTheNewNames) {
  TempDir dir;
  recordings::Recording recording;
  auto a = recordings::channel(1, vqr_code::u2, 2, {1, 2, UNDEF::Undef, 4}, "A", "V");
  a.scale = 0.25;
  recording.channels = {a, recordings::channel(2, vqr_code::f4, 0, {5, 6, 7, 8, 9}, "B"),
                        recordings::channel(4, vqr_code::u4, 0, {}, "C")};
  ASSERT_TRUE(recordings::write(dir / "rec", recording));
  const auto values = recordings::values(dir / "rec");
  auto fields = recordings::fields(dir / "rec");
  for (const char* n : {"1", "2", "4"})
    fields =
        recordings::with(fields, std::string("channel ") + n + " file", std::string("new.") + n);
  const std::vector<std::string> samples = {readFile(dir / "rec.1"), readFile(dir / "rec.2")};
  if (GetParam().longerFile) testing_support::writeFile(dir / "rec.2", samples[1] + "tail");
  const std::vector<ino_t> inodes = {inodeOf(dir / "rec.1"), inodeOf(dir / "rec.2")};

  vqrcp::Options options;
  options.input = dir / "rec";
  options.output = dir / "new";
  options.move = true;
  std::ostringstream err;
  {
    const RefusedLinks links(GetParam().refusal);
    ASSERT_EQ(vqrcp::copyRecording(options, err), 0) << err.str();
  }
  EXPECT_EQ(err.str(), "");

  const std::vector<std::string> names = testing_support::namesIn(dir.path());
  EXPECT_EQ(names, (std::vector<std::string>{"new.1", "new.2", "new.vqr"}));
  EXPECT_EQ(recordings::fields(dir / "new"), fields);
  EXPECT_TRUE(recordings::values(dir / "new") == values);
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string file = dir / ("new." + std::to_string(i + 1));
    EXPECT_EQ(readFile(file), samples[i]) << file;
    const bool linked = GetParam().linkedExpect && !(i == 1 && GetParam().longerFile);
    EXPECT_EQ(inodeOf(file) == inodes[i], linked) << file;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Links, Moves,
    ::testing::Values(MoveCase{"on one file system", 0, false, true},
                      MoveCase{"to another file system", EXDEV, false, false},
                      MoveCase{"where a link is not allowed", EPERM, false, false},
                      MoveCase{"of a file longer than its samples", 0, true, true}));

// A link that fails for any other reason fails the move, which leaves the old recording
// as it was and nothing of the new one.
TEST(Move, ThatCannotLinkLeavesTheOldRecording) {
  TempDir dir;
  recordings::Recording recording;
  recording.channels = {recordings::channel(1, vqr_code::f4, 0, {1, 2, 3}, "A")};
  ASSERT_TRUE(recordings::write(dir / "rec", recording));
  const auto before = recordings::snapshot(dir);
  vqrcp::Options options;
  options.input = dir / "rec";
  options.output = dir / "new";
  options.move = true;
  std::ostringstream err;
  {
    const RefusedLinks links(EIO);
    EXPECT_EQ(vqrcp::copyRecording(options, err), 1);
  }
  EXPECT_EQ(err.str(), "vqrcp: Can't write file : " + dir / "new.1" + "\n");
  EXPECT_EQ(recordings::snapshot(dir), before);
}

// Another process puts another file under an old name (renames it over the name) just
// as the commit ends, when the directory is synced: the move leaves that file, reports
// the name, and removes no name after it (the header goes first).
std::string swappedName;  // the old name to replace, "" once done

int swapAndSync(int dir) {
  if (!swappedName.empty()) {
    std::rename(fs_path::directory(swappedName).append("/other").c_str(), swappedName.c_str());
    swappedName.clear();
  }
  return system_calls::systemTable().syncDirectoryAt(dir);
}

// rec.vqr with two channels, rec.1 and rec.2, of three and two samples.
bool writeTwoChannels(const std::string& base) {
  recordings::Recording recording;
  recording.channels = {recordings::channel(1, vqr_code::f4, 0, {1, 2, 3}, "A"),
                        recordings::channel(2, vqr_code::f4, 0, {4, 5}, "B")};
  return recordings::write(base, recording);
}

struct SwapCase {
  const char* label;
  const char* name;               // the old name swapped
  std::vector<std::string> left;  // the names left, with new.1, new.2 and new.vqr
};

class OldNameSwapped : public ::testing::TestWithParam<SwapCase> {};

TEST_P(OldNameSwapped, ForAnotherFileIsLeft) {
  TempDir dir;
  ASSERT_TRUE(writeTwoChannels(dir / "rec"));
  const auto values = recordings::values(dir / "rec");
  testing_support::writeFile(dir / "other", "someone else's");
  vqrcp::Options options;
  options.input = dir / "rec";
  options.output = dir / "new";
  options.move = true;
  std::ostringstream err;
  {
    swappedName = dir / GetParam().name;
    system_calls::table calls = system_calls::systemTable();
    calls.syncDirectoryAt = swapAndSync;
    system_calls::calls() = calls;
    EXPECT_EQ(vqrcp::copyRecording(options, err), 1);
    system_calls::calls() = system_calls::systemTable();
  }
  EXPECT_EQ(swappedName, "");  // the commit's sync came
  EXPECT_EQ(err.str(), "vqrcp: The copy is in place, but an old name cannot be removed : " +
                           dir / GetParam().name + "\n");
  EXPECT_EQ(readFile(dir / GetParam().name), "someone else's");
  const std::vector<std::string> names = testing_support::namesIn(dir.path());
  std::vector<std::string> expected = {"new.1", "new.2", "new.vqr"};
  expected.insert(expected.end(), GetParam().left.begin(), GetParam().left.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  EXPECT_TRUE(recordings::values(dir / "new") == values);
}

INSTANTIATE_TEST_SUITE_P(
    Names, OldNameSwapped,
    ::testing::Values(SwapCase{"TheHeader", "rec.vqr", {"rec.1", "rec.2", "rec.vqr"}},
                      SwapCase{"ASampleFile", "rec.2", {"rec.2"}}),
    testing_support::namedBy(&SwapCase::label));

// A move killed inside its commit leaves the input's files linked under the new names and
// as temporaries, with no new header: the next move takes them for what they are, other
// names of the input's files, and completes. A copy refuses such a name.
TEST(Move, AfterAKilledOneCompletes) {
  TempDir dir;
  ASSERT_TRUE(writeTwoChannels(dir / "rec"));
  const auto values = recordings::values(dir / "rec");
  ASSERT_EQ(::link((dir / "rec.1").c_str(), (dir / "new.1").c_str()), 0);
  ASSERT_EQ(::link((dir / "rec.2").c_str(), (dir / "new.2.tmpAB12CD").c_str()), 0);
  vqrcp::Options options;
  options.input = dir / "rec";
  options.output = dir / "new";
  std::ostringstream err;
  EXPECT_EQ(vqrcp::copyRecording(options, err), 1);
  EXPECT_EQ(err.str(),
            "vqrcp: The output would overwrite a file of the input : " + dir / "new.1" + "\n");
  options.move = true;
  err.str("");
  ASSERT_EQ(vqrcp::copyRecording(options, err), 0) << err.str();
  const std::vector<std::string> names = testing_support::namesIn(dir.path());
  EXPECT_EQ(names, (std::vector<std::string>{"new.1", "new.2", "new.vqr"}));
  EXPECT_TRUE(recordings::values(dir / "new") == values);
}

}  // namespace
