// No output is more readable than what it is made from: each new file gets the 0777
// permission bits common to the files it comes from (never set-user-ID, set-group-ID or
// sticky), less the umask. A copied or converted sample file has its source's, a joined
// one those its inputs share, a header the input headers'; vqredit's new header the old
// one's, with its owner and group where the caller may give them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/nobody.h"
#include "support/recordings.h"
#include "support/test_support.h"

namespace {

using testing_support::case_printing::operator<<;

using testing_support::TempDir;

// The umask of this process (and of the programs it starts) while it lives.
class Umask {
 public:
  explicit Umask(mode_t mask) : before(::umask(mask)) {}
  ~Umask() { ::umask(before); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t before;
};

mode_t modeOf(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Two recordings of channels 1 (u2) and 2 (f4) that follow each other: a (4 samples from
// midnight on) and b (the next 4), which vqrcat joins.
void writeRecordings(const TempDir& dir) {
  for (const char* base : {"a", "b"}) {
    recordings::Recording r;
    r.start = base[0] == 'a' ? "1 jan 2024 0:0:0" : "1 jan 2024 0:0:4";
    r.samplingUs = 1000000;
    r.channels = {recordings::channel(1, vqr_code::u2, 0, {1, 2, 3, 4}, "A"),
                  recordings::channel(2, vqr_code::f4, 0, {5, 6, 7, 8}, "B")};
    ASSERT_TRUE(recordings::write(dir / base, r));
  }
}

struct ModeCase {
  const char* label;
  const char* program;
  std::vector<std::string> args;
  mode_t umask;
  std::map<std::string, mode_t> inputs;   // the inputs' modes, set before the run
  std::map<std::string, mode_t> outputs;  // the modes the run must give
};

class OutputPermissions : public ::testing::TestWithParam<ModeCase> {};

TEST_P(OutputPermissions, AreThoseOfTheInputsLessTheUmask) {
  const ModeCase& c = GetParam();
  TempDir dir;
  writeRecordings(dir);
  for (const auto& input : c.inputs)
    ASSERT_EQ(::chmod((dir / input.first).c_str(), input.second), 0);
  const Umask mask(c.umask);
  const testing_support::RunResult run = testing_support::run(c.program, c.args, dir.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const auto& output : c.outputs)
    EXPECT_EQ(modeOf(dir / output.first), output.second) << output.first;
}

const std::map<std::string, mode_t> privateInputs = {
    {"a.vqr", 0640}, {"a.1", 0600}, {"a.2", 04755}};

INSTANTIATE_TEST_SUITE_P(
    Programs, OutputPermissions,
    ::testing::Values(ModeCase{"vqrcp",
                               VQRCP_PATH,
                               {"a", "out"},
                               022,
                               privateInputs,
                               {{"out.vqr", 0640}, {"out.1", 0600}, {"out.2", 0755}}},
                      ModeCase{"vqrcp_under_a_wider_umask",
                               VQRCP_PATH,
                               {"a", "out"},
                               027,
                               privateInputs,
                               {{"out.vqr", 0640}, {"out.1", 0600}, {"out.2", 0750}}},
                      ModeCase{"vqrcp_of_a_window",
                               VQRCP_PATH,
                               {"--from", "1", "a", "out"},
                               0,
                               privateInputs,
                               {{"out.vqr", 0640}, {"out.1", 0600}, {"out.2", 0755}}},
                      // Linked, the sample files keep their own modes; the header is new.
                      ModeCase{"vqrcp_move",
                               VQRCP_PATH,
                               {"--move", "a", "out"},
                               022,
                               privateInputs,
                               {{"out.vqr", 0640}, {"out.1", 0600}, {"out.2", 04755}}},
                      ModeCase{"vqrcat",
                               VQRCAT_PATH,
                               {"a", "b", "out"},
                               0,
                               {{"a.vqr", 0644},
                                {"b.vqr", 0660},
                                {"a.1", 0640},
                                {"b.1", 0604},
                                {"a.2", 02775},
                                {"b.2", 0757}},
                               {{"out.vqr", 0640}, {"out.1", 0600}, {"out.2", 0755}}},
                      ModeCase{"vqrcat_f4",
                               VQRCAT_PATH,
                               {"--code", "f4", "a", "b", "out"},
                               022,
                               {{"a.vqr", 0600}, {"a.1", 0664}, {"b.1", 0646}},
                               {{"out.vqr", 0600}, {"out.1", 0644}, {"out.2", 0644}}},
                      ModeCase{"vqr2sec",
                               VQR2SEC_PATH,
                               {"a", "out"},
                               022,
                               privateInputs,
                               {{"out.vqr", 0640}, {"out.1", 0600}, {"out.2", 0755}}},
                      ModeCase{"vqredit",
                               VQREDIT_PATH,
                               {"--site", "Mast", "a"},
                               077,
                               {{"a.vqr", 04674}},
                               {{"a.vqr", 0674}}}),
    testing_support::namedBy(&ModeCase::label));

// Run by root on a header that someone else owns, vqredit gives the new header the old
// one's owner and group as well as its mode: the owner keeps the header (and the right to
// edit it), and no one gains it.
TEST(EditedHeader, KeepsItsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give a file to another owner";
  TempDir dir;
  writeRecordings(dir);
  ASSERT_EQ(::chown((dir / "a.vqr").c_str(), testing_support::nobody, testing_support::nobody), 0);
  ASSERT_EQ(::chmod((dir / "a.vqr").c_str(), 0604), 0);
  const testing_support::RunResult run =
      testing_support::run(VQREDIT_PATH, {"--site", "Mast", "a"}, dir.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  struct stat st;
  ASSERT_EQ(::lstat((dir / "a.vqr").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, testing_support::nobody);
  EXPECT_EQ(st.st_gid, testing_support::nobody);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  const std::vector<std::string> fields = recordings::fields(dir / "a");
  EXPECT_NE(std::find(fields.begin(), fields.end(), "site=Mast"), fields.end());
}

}  // namespace
