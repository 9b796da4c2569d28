#include "datafile/paths.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct PathCase {
  std::string path;
  std::string file;  // strfile
  std::string dir;   // strpath
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.path); }

class PathSplit : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathSplit, NamePartAndDirectoryPart) {
  const PathCase& c = GetParam();
  EXPECT_EQ(common_errors::strfile(c.path), c.file);
  EXPECT_EQ(common_errors::strpath(c.path), c.dir);
  // The two parts always make up the whole path.
  EXPECT_EQ(common_errors::strpath(c.path) + common_errors::strfile(c.path), c.path);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PathSplit,
    ::testing::Values(PathCase{"/data/rec", "rec", "/data/"}, PathCase{"rec", "rec", ""},
                      PathCase{"C:rec", "rec", "C:"}, PathCase{"dir/", "", "dir/"},
                      PathCase{"a\\b/c", "c", "a\\b/"}, PathCase{"a/b\\c", "c", "a/b\\"},
                      PathCase{"C:\\x\\rec.1", "rec.1", "C:\\x\\"}, PathCase{"C:", "", "C:"},
                      PathCase{"/", "", "/"}, PathCase{"", "", ""}, PathCase{"x", "x", ""},
                      // ':' counts as a drive only in second place
                      PathCase{"ab:c", "ab:c", ""}));

}  // namespace
