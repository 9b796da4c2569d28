// Output names that vqr2sec refuses: each ends the run right after the summary with
// "Error creating output vqr : OUTPUT" and exit status 1, before any input channel is
// read, and leaves nothing behind. Long names that fit the file-name limit still work.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "datafile/vqr.h"
#include "support/case_names.h"
#include "support/test_support.h"
#include "vqr2sec_fixture.h"

namespace {

using testing_support::case_printing::operator<<;

namespace fs = std::filesystem;
using testing_support::fileExists;
using testing_support::TempDir;
using testing_support::writeFile;
using namespace vqr2sec_test;

void writeInput(const TempDir& dir) {
  writeFile(dir / "in.vqr",
            inputHeader("in", date6, "10s",
                        {{1, "u2", 0, 2, "in.1", "a", "x"}, {2, "f4", 0, 2, "in.2", "b", "y"}}));
  writeFile(dir / "in.1", rawSamples({32767, 32768}, 2));
  writeFile(dir / "in.2", floatSamples({1, 2}));
}

// Every path below dir, sorted, directories included.
std::vector<std::string> tree(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
    names.push_back(entry.path().lexically_relative(dir.path()).string());
  std::sort(names.begin(), names.end());
  return names;
}

long nameLimit(const TempDir& dir) { return ::pathconf(dir.path().c_str(), _PC_NAME_MAX); }

struct RefusedCase {
  const char* label;
  // Prepares dir and returns the output argument.
  std::function<std::string(const TempDir& dir)> output;
};

class RefusedOutput : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedOutput, AfterTheSummaryAndNothingMade) {
  TempDir dir;
  writeInput(dir);
  const std::string output = GetParam().output(dir);
  const std::vector<std::string> before = tree(dir);

  const auto result = runTool({dir / "in", output});

  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "Error creating output vqr : " + output + "\n");
  EXPECT_EQ(result.out,
            summaryLines({dir / "in", "10s", 2, {1, 2}, date3, "01.01.2000 00:00:10.000", ""}));
  EXPECT_EQ(tree(dir), before);
}

INSTANTIATE_TEST_SUITE_P(
    Names, RefusedOutput,
    ::testing::Values(
        RefusedCase{"Empty", [](const TempDir&) { return std::string(); }},
        RefusedCase{"EndsInSlash", [](const TempDir& d) { return d / "out/"; }},
        // The header's "file" keys drop leading and trailing white space and turn an inner
        // run of it into one blank: such names would not read back.
        RefusedCase{"TwoBlanks", [](const TempDir& d) { return d / "two  spaces"; }},
        RefusedCase{"OnlyBlanks", [](const TempDir& d) { return d / "   "; }},
        RefusedCase{"LeadingBlank", [](const TempDir& d) { return d / " out"; }},
        RefusedCase{"TrailingBlank", [](const TempDir& d) { return d / "out "; }},
        // The keys hold what follows a backslash: here a name with a leading blank.
        RefusedCase{"BlankAfterBackslash", [](const TempDir& d) { return d / "a\\ b"; }},
        RefusedCase{"Tab", [](const TempDir& d) { return d / "a\tb"; }},
        RefusedCase{"LineEnd", [](const TempDir& d) { return d / "a\nb"; }},
        RefusedCase{"ControlCharacter", [](const TempDir& d) { return d / "a\x01z"; }},
        RefusedCase{"ControlCharacterInDirectory",
                    [](const TempDir& d) {
                      fs::create_directory(d / "x\x7fy");
                      return d / "x\x7fy/out";
                    }},
        RefusedCase{"DirectoryMissing", [](const TempDir& d) { return d / "missing/out"; }},
        RefusedCase{"DirectoryIsARegularFile", [](const TempDir& d) { return d / "in.1/out"; }},
        RefusedCase{"HeaderIsADirectory",
                    [](const TempDir& d) {
                      fs::create_directory(d / "out.vqr");
                      return d / "out";
                    }},
        RefusedCase{"SampleFileIsADirectory",
                    [](const TempDir& d) {
                      fs::create_directory(d / "out.2");
                      return d / "out";
                    }},
        // The header's name would pass the limit by one character.
        RefusedCase{"HeaderNameTooLong",
                    [](const TempDir& d) {
                      return d / std::string(static_cast<std::size_t>(nameLimit(d) - 3), 'n');
                    }}),
    testing_support::namedBy(&RefusedCase::label));

// A directory without write permission stops everyone but root.
TEST(RefusedOutputWithoutRoot, DirectoryNotWritable) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into a directory whatever its mode";
  TempDir dir;
  writeInput(dir);
  fs::create_directory(dir / "locked");
  fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  const auto result = runTool({dir / "in", dir / "locked/out"});
  fs::permissions(dir / "locked", fs::perms::owner_all);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "Error creating output vqr : " + (dir / "locked/out") + "\n");
  EXPECT_TRUE(fs::is_empty(dir / "locked"));
}

// Names that use the whole limit: the header's own name, and names with single inner
// blanks. Their lock and temporary files are shortened to fit.
class AcceptedOutput : public ::testing::TestWithParam<const char*> {};

TEST_P(AcceptedOutput, ConvertsAndReadsBack) {
  TempDir dir;
  writeInput(dir);
  std::string name = GetParam();
  if (name.empty()) name.assign(static_cast<std::size_t>(nameLimit(dir) - 4), 'n');

  const auto result = runTool({dir / "in", dir / name});

  ASSERT_EQ(result.exitCode, 0) << result.err;
  ivqr out(dir / (name + ".vqr"));
  EXPECT_EQ(out.Status(), 0);
  EXPECT_EQ(out.Channels(), 2);
  EXPECT_EQ(out.Length(), 11);
  std::vector<std::string> expected{"in.1",      "in.2",      "in.vqr",
                                    name + ".1", name + ".2", name + ".vqr"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(tree(dir), expected);
}

INSTANTIATE_TEST_SUITE_P(Names, AcceptedOutput,
                         ::testing::Values("", "one blank", "a b c", "out.vqr", "-dash",
                                           "two  blanks\\before a backslash"),
                         [](const auto& info) {
                           std::string label = info.param;
                           if (label.empty()) return std::string("WholeLimit");
                           std::replace_if(
                               label.begin(), label.end(), [](char c) { return !std::isalnum(c); },
                               '_');
                           return "Name_" + label;
                         });

}  // namespace
