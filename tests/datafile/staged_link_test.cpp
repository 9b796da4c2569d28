// A sample file linked into a staged output instead of written: committed under its new
// name as the same file, removed (the link alone) when the run ends without a commit, and
// refused for channels that cannot take it as it is.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "datafile/staged_output.h"
#include "datafile/vqr.h"
#include "support/test_support.h"
#include "vqr_files.h"

namespace {

using testing_support::readFile;
using testing_support::TempDir;
using Linking = StagedOutput::Linking;

std::set<std::string> namesIn(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.insert(entry.path().filename().string());
  return names;
}

ino_t inodeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(StagedLink, CommittedIsTheSameFileUnderTheNewName) {
  const TempDir dir;
  ASSERT_TRUE(vqr_files::makeFile(dir / "in", {1}, {1, 2, 3}));
  ivqr in(dir / "in");
  ASSERT_EQ(in.Status(), vqr_status::ok);
  {
    StagedOutput staged(dir / "out");
    ASSERT_TRUE(staged.prepare(1));
    vqr out;
    out.create(dir / "out", in, false);
    chan* c = out.add(1, vqr_code::f4, 0);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(staged.link(*c, *in.Chan(0)), Linking::linked);
    EXPECT_EQ(c->Samples(), 3);
    ASSERT_TRUE(staged.finish(*c));
    out.Length(3);
    ASSERT_TRUE(staged.commit(out));
  }
  EXPECT_EQ(inodeOf(dir / "out.1"), inodeOf(dir / "in.1"));
  ivqr back(dir / "out");
  EXPECT_EQ(vqr_files::samples(back, 1, 3), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(namesIn(dir), (std::set<std::string>{"in.1", "in.vqr", "out.1", "out.vqr"}));
}

TEST(StagedLink, WithoutACommitOnlyTheLinkGoes) {
  const TempDir dir;
  ASSERT_TRUE(vqr_files::makeFile(dir / "in", {1}, {1, 2, 3}));
  const std::string bytes = readFile(dir / "in.1");
  ivqr in(dir / "in");
  {
    StagedOutput staged(dir / "out");
    ASSERT_TRUE(staged.prepare(1));
    vqr out;
    out.create(dir / "out", in, false);
    chan* c = out.add(1, vqr_code::f4, 0);
    ASSERT_EQ(staged.link(*c, *in.Chan(0)), Linking::linked);
    EXPECT_EQ(namesIn(dir).size(), 4u);  // the input, the lock and the link
    out.clear_chans();
  }
  EXPECT_EQ(namesIn(dir), (std::set<std::string>{"in.1", "in.vqr"}));
  EXPECT_EQ(readFile(dir / "in.1"), bytes);
}

// A target that stores samples already or has another code cannot take the file as it
// is; a file longer than its stored samples is copied rather than linked.
TEST(StagedLink, RefusesWhatItCannotTakeAsItIs) {
  const TempDir dir;
  ASSERT_TRUE(vqr_files::makeFile(dir / "in", {1, 2}, {1, 2, 3}));
  testing_support::writeFile(dir / "in.2", readFile(dir / "in.2") + "more");
  ivqr in(dir / "in");
  StagedOutput staged(dir / "out");
  ASSERT_TRUE(staged.prepare(3));
  vqr out;
  out.create(dir / "out", in, false);
  chan* other = out.add(1, vqr_code::u2, 0);
  EXPECT_EQ(staged.link(*other, *in.Chan(0)), Linking::failed);
  chan* longer = out.add(2, vqr_code::f4, 0);
  EXPECT_EQ(staged.link(*longer, *in.Chan(1)), Linking::refused);
  chan* written = out.add(3, vqr_code::f4, 0);
  ASSERT_EQ(staged.stage(*written, 0), StagedOutput::Staging::ready);
  const double value = 1;
  ASSERT_EQ(written->write<double>(1, &value), vqr_status::ok);
  EXPECT_EQ(staged.link(*written, *in.Chan(0)), Linking::failed);
  EXPECT_EQ(written->Samples(), 1);
  out.clear_chans();
}

}  // namespace
