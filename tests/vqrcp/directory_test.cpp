// vqrcp into a directory, as cp(1) and mv(1) take one: "vqrcp REC DIR/" or an existing
// directory DIR copies to DIR/REC, "vqrcp A B ... DIR" copies each, each put in place on
// its own (a failure is reported and the others go on, exit status 1 at the end), and
// --move alike. The directory is opened once and reached by its descriptor.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/recordings.h"
#include "support/system_call_hooks.h"
#include "support/test_support.h"
#include "vqrcp/options.h"
#include "vqrcp/targets.h"

namespace {

using testing_support::case_printing::operator<<;

using testing_support::fileExists;
using testing_support::TempDir;

testing_support::RunResult runVqrcp(const TempDir& dir, const std::vector<std::string>& args) {
  return testing_support::run(VQRCP_PATH, args, dir.path());
}

void writeRecording(const std::string& base, double value) {
  recordings::Recording recording;
  recording.channels = {recordings::channel(1, vqr_code::f4, 0, {value, 2}, "X"),
                        recordings::channel(2, vqr_code::u2, 1, {value}, "Y")};
  ASSERT_TRUE(recordings::write(base, recording));
}

// The fields of base with its file keys naming name's files: what a copy named name of it
// reads as.
std::vector<std::string> copied(const std::string& base, const std::string& name) {
  auto fields = recordings::fields(base);
  for (int n = 1; n <= 2; ++n)
    fields = recordings::with(fields, "channel " + std::to_string(n) + " file",
                              name + "." + std::to_string(n));
  return fields;
}

struct IntoCase {
  const char* label;
  std::vector<std::string> args;  // inputs among a, b (and missing), then the directory
  bool move;
  int exitCode;
  std::vector<std::string> copies;  // into "outd", of a and b
  std::string err;
};

class Into : public ::testing::TestWithParam<IntoCase> {};

TEST_P(Into, CopiesEachUnderItsName) {
  TempDir dir;
  writeRecording(dir / "a", 1);
  writeRecording(dir / "b", 3);
  ASSERT_EQ(::mkdir((dir / "outd").c_str(), 0755), 0);
  const auto fieldsA = copied(dir / "a", "a"), fieldsB = copied(dir / "b", "b");
  auto args = GetParam().args;
  if (GetParam().move) args.insert(args.begin(), "--move");
  const auto result = runVqrcp(dir, args);
  EXPECT_EQ(result.exitCode, GetParam().exitCode);
  EXPECT_EQ(result.err, GetParam().err);
  EXPECT_EQ(result.out, "");
  std::vector<std::string> names;
  for (const std::string& name : GetParam().copies) {
    names.insert(names.end(), {name + ".1", name + ".2", name + ".vqr"});
    EXPECT_EQ(recordings::fields(dir / ("outd/" + name)), name == "a" ? fieldsA : fieldsB);
    EXPECT_EQ(fileExists(dir / (name + ".vqr")), !GetParam().move) << name;
  }
  EXPECT_EQ(testing_support::namesIn(dir / "outd"), names);
}

INSTANTIATE_TEST_SUITE_P(
    Directories, Into,
    ::testing::Values(
        IntoCase{"an existing directory", {"a", "outd"}, false, 0, {"a"}, ""},
        IntoCase{"a name ending with a slash", {"a.vqr", "outd/"}, false, 0, {"a"}, ""},
        IntoCase{"several inputs", {"b", "a", "outd"}, false, 0, {"a", "b"}, ""},
        IntoCase{"a failure among them",
                 {"a", "missing", "b", "outd"},
                 false,
                 1,
                 {"a", "b"},
                 "vqrcp: missing.vqr: its header file cannot be opened (missing, "
                 "unreadable or not a regular file)\n"},
        IntoCase{"moved", {"a", "b", "outd/"}, true, 0, {"a", "b"}, ""},
        IntoCase{"moved into an existing directory", {"a", "outd"}, true, 0, {"a"}, ""}));

// Where the target is no directory, nothing is made.
TEST(Into, NoDirectoryMakesNothing) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"a", "b", "c"},
                                               {"a", "b", "file"},
                                               {"a", "nodir/"},
                                               {"a", "file/"}}) {
    TempDir dir;
    writeRecording(dir / "a", 1);
    writeRecording(dir / "b", 3);
    testing_support::writeFile(dir / "file", "x");
    const auto before = recordings::snapshot(dir);
    const auto result = runVqrcp(dir, args);
    EXPECT_EQ(result.exitCode, 1) << args.back();
    EXPECT_EQ(result.err, "vqrcp: Not a directory : " + args.back() + "\n");
    EXPECT_EQ(recordings::snapshot(dir), before) << args.back();
  }
}

TEST(Into, KeepsTheNameWithoutItsExtension) {
  for (const auto& [input, kept] :
       std::vector<std::pair<std::string, std::string>>{{"rec", "rec"},
                                                        {"d/rec.vqr", "rec"},
                                                        {"d/e/rec.VQR", "rec"},
                                                        {"a.b", "a.b"},
                                                        {".vqr", ".vqr"}})
    EXPECT_EQ(vqrcp::keptName(input), kept) << input;
}

// The directory is opened once: renamed, and another put under its name, right after
// that (before the first call the copy makes), the copies still go into the directory that
// was opened.
TEST(Into, ReachesTheDirectoryByItsDescriptor) {
  TempDir dir;
  writeRecording(dir / "a", 1);
  writeRecording(dir / "b", 3);
  ASSERT_EQ(::mkdir((dir / "outd").c_str(), 0755), 0);
  const auto fieldsA = copied(dir / "a", "a"), fieldsB = copied(dir / "b", "b");
  vqrcp::Options options;
  const std::vector<std::string> argv = {"vqrcp", dir / "a", dir / "b", dir / "outd"};
  std::vector<const char*> args;
  for (const std::string& arg : argv) args.push_back(arg.c_str());
  std::string problem;
  ASSERT_EQ(vqrcp::parse(static_cast<int>(args.size()), args.data(), options, problem),
            cli::Parsed::run)
      << problem;
  std::ostringstream err;
  int status = -1;
  {
    system_call_hooks::Hooks hooks;
    hooks.pauseWhen([](const system_call_hooks::Call&) { return true; },
                    [&](const system_call_hooks::Call&) {
                      if (std::rename((dir / "outd").c_str(), (dir / "opened").c_str()) != 0 ||
                          ::mkdir((dir / "outd").c_str(), 0755) != 0)
                        ADD_FAILURE() << "cannot swap the directory";
                    });
    status = vqrcp::copyEach(options, err);
  }
  EXPECT_EQ(status, 0) << err.str();
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(recordings::fields(dir / "opened/a"), fieldsA);
  EXPECT_EQ(recordings::fields(dir / "opened/b"), fieldsB);
  EXPECT_EQ(testing_support::namesIn(dir / "outd"), std::vector<std::string>{});
}

}  // namespace
