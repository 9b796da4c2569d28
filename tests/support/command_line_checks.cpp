// The checks of command_line_checks.h.
#include "support/command_line_checks.h"

namespace command_line_checks {

// Each check runs the program in a fresh temporary directory and compares its exit status and
// streams with fixed expectations. The help check repeats for both options, with SCOPED_TRACE
// telling which one failed. The fault check first puts a recording there, so that the program has
// a file it could wrongly touch.
void expectHelp(const Program& program, const std::string& usageLine,
                std::initializer_list<const char*> words) {
  testing_support::TempDir dir;
  for (const char* option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    const auto result = testing_support::run(program.path, {option}, dir.path());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    // rfind from position 0 can match only at the start, so a usage line further down gives npos.
    EXPECT_EQ(result.out.rfind(usageLine, 0), 0u);
    for (const char* word : words) EXPECT_NE(result.out.find(word), std::string::npos) << word;
  }
}

void expectVersion(const Program& program) {
  testing_support::TempDir dir;
  const auto result = testing_support::run(program.path, {"--version"}, dir.path());
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, std::string(program.name) + " 1.0.0\n");
}

void expectUsageFault(const Program& program, const UsageCase& fault) {
  testing_support::TempDir dir;
  recordings::Recording recording;
  recording.channels = {recordings::channel(1, vqr_code::f4, 0, {1, 2}, "X", "V")};
  ASSERT_TRUE(recordings::write(dir / "rec", recording));
  // Taken after the recording is written, so that the later comparison sees only the program's own
  // changes.
  const auto before = recordings::snapshot(dir);
  const auto result = testing_support::run(program.path, fault.args, dir.path());
  const std::string name = program.name;
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            name + ": " + fault.problem + "\nTry '" + name + " --help' for more information.\n");
  EXPECT_EQ(recordings::snapshot(dir), before);
}

}  // namespace command_line_checks
