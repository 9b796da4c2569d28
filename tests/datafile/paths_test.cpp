// The two sets of path rules side by side: the format's (the header's "file" keys) and the
// file system's (every system call), which differ on "\" and on a drive prefix alone.
#include "datafile/paths.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/case_names.h"

namespace {

using testing_support::case_printing::operator<<;

struct PathsCase {
  std::string path;
  std::string file;    // strfile
  std::string dir;     // strpath
  std::string fsName;  // fs_path::name
  std::string fsDir;   // fs_path::directory
  auto fields() const { return std::tie(path); }
};

class PathSplit : public ::testing::TestWithParam<PathsCase> {};

TEST_P(PathSplit, NamePartAndDirectoryPartByEachSetOfRules) {
  const PathsCase& c = GetParam();
  EXPECT_EQ(common_errors::strfile(c.path), c.file);
  EXPECT_EQ(common_errors::strpath(c.path), c.dir);
  // The two parts always make up the whole path.
  EXPECT_EQ(common_errors::strpath(c.path) + common_errors::strfile(c.path), c.path);
  EXPECT_EQ(fs_path::name(c.path), c.fsName);
  EXPECT_EQ(fs_path::directory(c.path), c.fsDir);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PathSplit,
    ::testing::Values(
        PathsCase{"/data/rec", "rec", "/data/", "rec", "/data"},
        PathsCase{"rec", "rec", "", "rec", "."}, PathsCase{"C:rec", "rec", "C:", "C:rec", "."},
        PathsCase{"dir/", "", "dir/", "", "dir"}, PathsCase{"a\\b/c", "c", "a\\b/", "c", "a\\b"},
        PathsCase{"a/b\\c", "c", "a/b\\", "b\\c", "a"}, PathsCase{"a\\b", "b", "a\\", "a\\b", "."},
        PathsCase{"C:\\x\\rec.1", "rec.1", "C:\\x\\", "C:\\x\\rec.1", "."},
        PathsCase{"C:", "", "C:", "C:", "."}, PathsCase{"/", "", "/", "", "/"},
        PathsCase{"/rec", "rec", "/", "rec", "/"}, PathsCase{"", "", "", "", "."},
        PathsCase{"x", "x", "", "x", "."},
        // ':' counts as a drive only in second place
        PathsCase{"ab:c", "ab:c", "", "ab:c", "."}));

// A header's "file" value leads out of its directory only through a ".." segment; either
// separator ends one, so that a header refused here is refused on every system.
TEST(PathClimbs, ParentSegmentsByEitherSeparator) {
  struct {
    const char* path;
    std::string::size_type from;
    bool climbs;
  } const cases[] = {{"dir/../x", 4, true},  {"dir/..\\x", 4, true}, {"dir/..", 4, true},
                     {"../dir/x", 4, false}, {"dir/...", 4, false},  {"dir/a..b", 4, false},
                     {"dir/x\\..", 4, true}, {"dir/", 4, false}};
  for (const auto& c : cases)
    EXPECT_EQ(common_errors::climbs(c.path, c.from), c.climbs) << c.path << " from " << c.from;
}

}  // namespace
