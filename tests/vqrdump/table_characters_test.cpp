// Tables pad by characters: a name or unit of several UTF-8 bytes ("°C", "Δp") keeps every
// column after it in line, in the description, the statistics and the gaps.
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/test_support.h"
#include "vqrdump/dump_fixture.h"

namespace {

using dump_test::vqrdump;
using testing_support::TempDir;
using testing_support::writeFile;

// The characters (UTF-8 sequences) before each cell of a table line: a cell starts after
// two blanks or more.
std::vector<std::size_t> cellStarts(const std::string& line) {
  std::vector<std::size_t> starts;
  std::size_t column = 0, blanks = 2;
  for (char ch : line) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c & 0xC0) == 0x80) continue;  // inside a character
    if (c == ' ') {
      ++blanks;
    } else {
      if (blanks >= 2) starts.push_back(column);
      blanks = 0;
    }
    ++column;
  }
  return starts;
}

struct TableModeCase {
  const char* name;
  std::vector<std::string> options;
};

void PrintTo(const TableModeCase& c, std::ostream* os) { testing_support::printValues(os, c.name); }

class TableColumns : public ::testing::TestWithParam<TableModeCase> {};

TEST_P(TableColumns, StayInLineAfterMultiByteCharacters) {
  TempDir dir;
  writeFile(dir / "u.vqr", dump_test::header("u", "01.01.2000 00:00:00", "1s",
                                             {{1, "f4", 0, 2, "\xCE\x94p",
                                               "\xC2\xB0"
                                               "C"},
                                              {2, "f4", 0, 2, "wind", "m/s"},
                                              {3, "f4", 0, 2, "\xE6\xB8\xA9\xE5\xBA\xA6", "K"}}));
  for (const char* part : {"u.1", "u.2", "u.3"})
    writeFile(dir / part, dump_test::f4({1.5f, dump_test::undefinedFloat()}));
  const auto result = vqrdump(dir, dump_test::joined({"u"}, GetParam().options));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::istringstream lines(result.out);
  std::vector<std::size_t> header;
  int rows = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("number", 0) == 0) {
      header = cellStarts(line);
    } else if (line.empty()) {
      header.clear();
    } else if (!header.empty()) {
      EXPECT_EQ(cellStarts(line), header) << line;
      ++rows;
    }
  }
  EXPECT_GE(rows, 3) << result.out;
}

INSTANTIATE_TEST_SUITE_P(Modes, TableColumns,
                         ::testing::Values(TableModeCase{"description", {}},
                                           TableModeCase{"stats", {"--stats"}},
                                           TableModeCase{"gaps", {"--gaps"}}),
                         testing_support::namedBy(&TableModeCase::name));

}  // namespace
