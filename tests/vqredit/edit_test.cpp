// What vqredit writes: exactly the fields named, as given, samples untouched; the values
// and headers it refuses, with nothing changed; --fix-name and --dry-run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "datafile/staged_output.h"
#include "support/case_names.h"
#include "support/data_files.h"
#include "support/recordings.h"
#include "support/refusal_checks.h"
#include "support/test_support.h"

namespace {

using testing_support::case_printing::operator<<;

using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

// Runs vqredit on a small recording in a temporary directory and compares what is left with what
// was there before. The tests of successful edits take the fields before the run, apply the
// expected changes to that copy and require the fields read afterwards to equal it. The dry run
// and the lock tests look for an unchanged directory or an exact error line, and the refusal
// tables go through a shared check. Most tests start from writeRecording(), so the channel
// numbers, names and file names in the case tables refer to what it writes.
testing_support::RunResult vqredit(const TempDir& dir, const std::vector<std::string>& args) {
  return testing_support::run(VQREDIT_PATH, args, dir.path());
}

// Channel 1 "X" (u2, scale 0.5) and channel 2 "T" (f4, from grid index 1); channel 3
// stores nothing.
void writeRecording(const TempDir& dir, const std::string& base = "rec") {
  recordings::Recording recording;
  recordings::Channel x = recordings::channel(1, vqr_code::u2, 0, {1, 2, 3}, "X", "nT");
  x.scale = 0.5;
  recordings::Channel t = recordings::channel(2, vqr_code::f4, 1, {21.5, -3}, "T", "degC");
  t.comment = "sensor 7";
  // Having no samples, channel 3 needs no sample file: the --fix-name cases expect its key to stay
  // rec.3, and the refusal for missing files lists only rec.1 and rec.2.
  const recordings::Channel empty = recordings::channel(3, vqr_code::f4, 0, {}, "E");
  recording.channels = {x, t, empty};
  // ASSERT_TRUE can stand only in a function returning void, so this helper has no result to hand
  // back.
  ASSERT_TRUE(recordings::write(dir / base, recording));
}

// One successful edit. A field that changes without being listed in "changed" fails the test, as
// does a listed one that does not take its value.
struct EditCase {
  const char* label;
  std::vector<std::string> args;                             // after the recording
  // Keys are spelled as recordings::fields prints them, such as "site" or "channel 2 unit".
  std::vector<std::pair<std::string, std::string>> changed;  // field line keys, new values
};

class Edits : public ::testing::TestWithParam<EditCase> {};

TEST_P(Edits, ChangeExactlyTheNamedFields) {
  TempDir dir;
  writeRecording(dir);
  // Taken before the run, so that every field the case does not name is expected to keep its old
  // value.
  auto expected = recordings::fields(dir / "rec");
  for (const auto& change : GetParam().changed)
    expected = recordings::with(expected, change.first, change.second);
  auto before = recordings::snapshot(dir);
  std::vector<std::string> args = {"rec"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());

  const auto result = vqredit(dir, args);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(recordings::fields(dir / "rec"), expected);
  // The sample files are untouched, and nothing else is left (no temporary, no lock).
  auto after = recordings::snapshot(dir);
  // The header is the one file meant to differ. With it removed from both sides, equality covers
  // the contents of the sample files and also catches a file added or lost.
  before.erase("rec.vqr");
  after.erase("rec.vqr");
  EXPECT_EQ(after, before);
}

// An option's place decides its target: --comment after --channel X sets that channel's comment,
// without a channel the recording's, while --site sets the recording's site even after --channel
// T. In "--site=b=c" only the first '=' separates, which leaves "b=c", and this later value
// replaces the "a" given before it. The braces and the newline in the comments must survive, since
// a header that confused them with its own syntax would read back differently.
INSTANTIATE_TEST_SUITE_P(
    Fields, Edits,
    ::testing::Values(
        EditCase{"site", {"--site", "Tower 3"}, {{"site", "Tower 3"}}},
        EditCase{"coordinates as any text",
                 {"--latitude", "52°13'N", "--longitude=E 21", "--height", "-"},
                 {{"latitude", "52°13'N"}, {"longitude", "E 21"}, {"height", "-"}}},
        EditCase{"empty site", {"--site", ""}, {{"site", ""}}},
        EditCase{"comment kept exactly",
                 {"--comment", "  a}}\n b {}  "},
                 {{"comment", "  a}}\n b {}  "}}},
        EditCase{"last value holds", {"--site", "a", "--site=b=c"}, {{"site", "b=c"}}},
        EditCase{"channel by number",
                 {"--channel", "2", "--unit", "K", "--scale", "0.25", "--sensitivity", "1e-05"},
                 {{"channel 2 unit", "K"},
                  {"channel 2 scale", "0.25"},
                  {"channel 2 sensitivity", recordings::exact(1e-05)}}},
        EditCase{"channel by name, its comment",
                 {"--channel", "X", "--name", "Bx", "--comment", "c}"},
                 {{"channel 1 name", "Bx"}, {"channel 1 comment", "c}"}}},
        EditCase{"two channels",
                 {"--channel", "1", "--base", "-5", "--channel", "T", "--delay", "1.5s",
                  "--rotation", "90", "--site", "S"},
                 {{"channel 1 base", "-5"},
                  {"channel 2 delay", "1.5s"},
                  {"channel 2 rotation", "90"},
                  {"site", "S"}}},
        EditCase{"a channel that stores nothing",
                 {"--channel", "3", "--unit", "V"},
                 {{"channel 3 unit", "V"}}}));

TEST(Edit, KeepsTheHeadersPermissions) {
  TempDir dir;
  writeRecording(dir);
  // A file created with mode 0666 under the common umask 022 would get 0640's neighbour 0644, so
  // 0640 shows that the mode was carried over and not just left to the default.
  ASSERT_EQ(::chmod((dir / "rec.vqr").c_str(), 0640), 0);
  // The recording is named here with its .vqr suffix, which is accepted like the bare "rec" of the
  // other tests.
  ASSERT_EQ(vqredit(dir, {"rec.vqr", "--site", "x"}).exitCode, 0);
  struct stat st;
  ASSERT_EQ(::stat((dir / "rec.vqr").c_str(), &st), 0);
  // The mask drops the file-type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(DryRun, PrintsTheHeaderThatARunWritesAndWritesNothing) {
  TempDir dir;
  writeRecording(dir);
  const auto before = recordings::snapshot(dir);
  const std::vector<std::string> args = {"rec", "--channel", "1", "--unit", "V", "--dry-run"};
  // The dry run has to come first: the real run below changes the header that both start from.
  const auto dry = vqredit(dir, args);
  EXPECT_EQ(dry.exitCode, 0);
  EXPECT_EQ(dry.err, "");
  EXPECT_EQ(recordings::snapshot(dir), before);
  ASSERT_EQ(vqredit(dir, {"rec", "--channel", "1", "--unit", "V"}).exitCode, 0);
  // Compares bytes, not parsed fields, so the printed header must match the written one in layout
  // too.
  EXPECT_EQ(dry.out, readFile(dir / "rec.vqr"));
}

// One refused edit: a preparation that may spoil the recording, the arguments and the message
// expected.
struct RefusalCase {
  const char* label;
  std::function<void(const TempDir&)> prepare;  // after the recording is written
  std::vector<std::string> args;
  std::string message;  // after "vqredit: "
};

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

// One line on standard error, exit status 1, and every file as it was.
TEST_P(Refusals, ChangeNothing) {
  TempDir dir;
  writeRecording(dir);
  // An empty std::function would throw when called, so a case may also leave the preparation out.
  if (GetParam().prepare) GetParam().prepare(dir);
  refusal_checks::expectRefused(dir, VQREDIT_PATH, "vqredit", GetParam().args, GetParam().message);
}

// Stands in the tables for cases whose recording needs no preparation.
void nothing(const TempDir&) {}

// A header written by hand whose scale has more digits than the writer keeps.
void preciseScale(const TempDir& dir) {
  using data_files::key;
  // Replaces the header from writeRecording(). Its file key still says "rec", so the header
  // matches its name and the refusal can come only from the scale.
  writeFile(dir / "rec.vqr",
            data_files::header(key("date", "01.01.2000 00:00:00") + key("file", "rec"),
                               {key("channel", 1) + key("code", "u2") + key("length", 3) +
                                key("scale", "0.1234567") + key("file", "rec.1")}));
}

// A value is refused when the header could not give it back as typed: 0.25 passes in the edits
// above, 0.123456789 does not. One such value refuses the whole run, as with "--base inf" beside a
// valid --site. The same rule covers fields that nobody named, because the header is written as a
// whole and changing the site would also round the stored scale 0.1234567. The message quotes the
// value as it is, so " Mast" shows two blanks after --site.
INSTANTIATE_TEST_SUITE_P(
    Values, Refusals,
    ::testing::Values(RefusalCase{"seven digits",
                                  nothing,
                                  {"rec", "--channel", "1", "--scale", "0.123456789"},
                                  "--scale 0.123456789 would not read back as given"},
                      RefusalCase{"infinite",
                                  nothing,
                                  {"rec", "--channel", "2", "--base", "inf", "--site", "x"},
                                  "--base inf would not read back as given"},
                      RefusalCase{"not a number",
                                  nothing,
                                  {"rec", "--channel", "2", "--rotation", "nan"},
                                  "--rotation nan would not read back as given"},
                      RefusalCase{"two blanks",
                                  nothing,
                                  {"rec", "--channel", "1", "--unit", "n  T"},
                                  "--unit n  T would not read back as given"},
                      RefusalCase{"a leading blank",
                                  nothing,
                                  {"rec", "--site", " Mast"},
                                  "--site  Mast would not read back as given"},
                      // The message is one line: its control characters shown as \xHH.
                      RefusalCase{"a newline",
                                  nothing,
                                  {"rec", "--height", "1\n2"},
                                  "--height 1\\x0A2 would not read back as given"},
                      RefusalCase{"a field not named that the header would round",
                                  preciseScale,
                                  {"rec", "--site", "x"},
                                  "The header's channel 1 scale would not read back unchanged"},
                      RefusalCase{"unknown channel",
                                  nothing,
                                  {"rec", "--channel", "9", "--name", "x"},
                                  "Unknown channel : 9"}));

INSTANTIATE_TEST_SUITE_P(
    Headers, Refusals,
    ::testing::Values(
        RefusalCase{"missing",
                    nothing,
                    {"gone", "--site", "x"},
                    "gone.vqr: its header file cannot be opened (missing, unreadable or not a "
                    "regular file)"},
        RefusalCase{
            "copied by hand",
            [](const TempDir& dir) { writeFile(dir / "new.vqr", readFile(dir / "rec.vqr")); },
            {"new", "--site", "x"},
            "new.vqr: its [info] file key names another data file (copied or renamed "
            "by hand: vqredit --fix-name repairs it)"},
        RefusalCase{"compressed",
                    [](const TempDir& dir) { writeFile(dir / "rec.vqr", "#vqrBZ20rest"); },
                    {"rec", "--site", "x"},
                    "rec.vqr: its header is compressed (#vqrBZ20), which cannot be updated"},
        RefusalCase{"a FIFO",
                    [](const TempDir& dir) { ::mkfifo((dir / "fifo.vqr").c_str(), 0600); },
                    {"fifo", "--site", "x"},
                    "fifo.vqr: is not a regular file"},
        RefusalCase{"a symlink",
                    [](const TempDir& dir) {
                      // The target is relative to the link's own directory, so the link leads to
                      // the good header and is refused only for being a link.
                      ASSERT_EQ(::symlink("rec.vqr", (dir / "link.vqr").c_str()), 0);
                    },
                    {"link", "--site", "x"},
                    "link.vqr: is not a regular file"},
        RefusalCase{"missing sample files",
                    [](const TempDir& dir) {
                      ::rename((dir / "rec.vqr").c_str(), (dir / "new.vqr").c_str());
                      ::unlink((dir / "rec.2").c_str());
                      ::unlink((dir / "rec.1").c_str());
                    },
                    {"new", "--fix-name"},
                    "Missing sample files : rec.1, rec.2"}));

// A writer of the recording holds its lock: the edit waits for nothing and is refused.
TEST(Lock, HeldByAnotherWriterRefusesTheEdit) {
  TempDir dir;
  writeRecording(dir);
  // An flock lock belongs to the open file description. This descriptor therefore has to stay open
  // until vqredit has run, and vqredit meets the lock through its own open of the file.
  const int fd = ::open((dir / "rec.vqr.lock").c_str(), O_RDONLY | O_CREAT, 0666);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  // Taken after the lock file is made, so the refused edit must also leave the other writer's lock
  // file in place.
  const auto before = recordings::snapshot(dir);
  const auto result = vqredit(dir, {"rec", "--site", "x"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "vqredit: rec.vqr: another run holds its lock rec.vqr.lock\n");
  EXPECT_EQ(recordings::snapshot(dir), before);
  ::close(fd);
}

// The staged writers of a recording whose lock would pass the file-name limit take a
// shortened lock name; the edit takes the same one, so that it is refused while such a
// writer runs.
TEST(Lock, OfALongNameIsTheStagedWritersLock) {
  TempDir dir;
  // 247 characters plus the 9 of ".vqr.lock" make 256, one too many, while the header's own name
  // with ".vqr" has 251 and still fits.
  const std::string name(247, 'r');  // name.vqr.lock passes 255 characters
  recordings::Recording recording;
  recording.channels = {recordings::channel(1, vqr_code::f4, 0, {1, 2}, "A")};
  ASSERT_TRUE(recordings::write(dir / name, recording));
  // Lives to the end of the test, so its lock is still held while vqredit runs.
  StagedOutput writer(dir / name);
  ASSERT_TRUE(writer.prepare(1));
  // Cuts the directory and the slash after it, since vqredit's message names the lock without
  // them.
  const std::string lock = lockFileOf(dir / name).substr(dir.path().size() + 1);
  // Shows that the name really was shortened; the unshortened one would have 256 characters.
  ASSERT_LE(lock.size(), 255u);
  ASSERT_TRUE(testing_support::fileExists(dir / lock));
  const auto result = vqredit(dir, {name, "--site", "x"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "vqredit: " + name + ".vqr: another run holds its lock " + lock + "\n");
}

// A FIFO under the lock's name is refused at once, never waited on.
TEST(Lock, AFifoUnderItsNameIsRefused) {
  TempDir dir;
  writeRecording(dir);
  // Nobody holds a lock here, so the expected message says that the lock file cannot be made, not
  // that another run holds it.
  ASSERT_EQ(::mkfifo((dir / "rec.vqr.lock").c_str(), 0600), 0);
  const auto before = recordings::snapshot(dir);
  const auto result = vqredit(dir, {"rec", "--site", "x"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "vqredit: rec.vqr: its lock file rec.vqr.lock cannot be made\n");
  EXPECT_EQ(recordings::snapshot(dir), before);
}

// One renamed recording: which sample files moved along with the header, and what --fix-name
// should print and store.
struct FixCase {
  const char* label;
  std::vector<std::pair<std::string, std::string>> moves;  // renames after writing "rec"
  std::string out;                                         // the keys listed
  // Indexed from 0, so files[0] belongs to channel 1; the test reads three entries, one per
  // channel of writeRecording().
  std::vector<std::string> files;                          // channel 1, 2, 3 "file" keys
};

class FixName : public ::testing::TestWithParam<FixCase> {};

TEST_P(FixName, MakesTheHeaderReadableUnderItsName) {
  TempDir dir;
  writeRecording(dir);
  // Read while the header still has its old name, because under the new one its fields cannot be
  // read until the repair.
  auto expected = recordings::fields(dir / "rec");
  // Writing a copy and removing the old header amounts to a rename: the contents, with their old
  // file keys, stay the same.
  writeFile(dir / "new.vqr", readFile(dir / "rec.vqr"));
  ::unlink((dir / "rec.vqr").c_str());
  for (const auto& move : GetParam().moves)
    ASSERT_EQ(::rename((dir / move.first).c_str(), (dir / move.second).c_str()), 0);
  for (int i = 0; i < 3; ++i)
    expected = recordings::with(expected, "channel " + std::to_string(i + 1) + " file",
                                GetParam().files[static_cast<std::size_t>(i)]);

  // Proves the starting point: a single status line comes back in place of the fields, so the
  // successful read at the end is the work of --fix-name.
  ASSERT_EQ(recordings::fields(dir / "new"), std::vector<std::string>{"status=19"});
  const auto result = vqredit(dir, {"new", "--fix-name"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // Only keys that change are listed; a channel that keeps its file adds no line.
  EXPECT_EQ(result.out, GetParam().out);
  EXPECT_EQ(recordings::fields(dir / "new"), expected);
}

// The choice is made for each channel alone. With rec.2 renamed to new.2 and rec.1 left as it was,
// channel 2 moves to new.2 and channel 1 keeps rec.1. Channel 3 stores nothing and keeps rec.3 in
// every case.
INSTANTIATE_TEST_SUITE_P(
    Recordings, FixName,
    ::testing::Values(
        FixCase{"header copied, its sample files kept", {}, "", {"rec.1", "rec.2", "rec.3"}},
        FixCase{"renamed with its sample files",
                {{"rec.1", "new.1"}, {"rec.2", "new.2"}},
                "channel 1 file : rec.1 -> new.1\nchannel 2 file : rec.2 -> new.2\n",
                {"new.1", "new.2", "rec.3"}},
        FixCase{"one sample file renamed, one kept",
                {{"rec.2", "new.2"}},
                "channel 2 file : rec.2 -> new.2\n",
                {"rec.1", "new.2", "rec.3"}}));

// With nothing to repair, --fix-name is neither an error nor a reason to print, and an edit given
// beside it still takes effect.
TEST(FixNameOption, OfAGoodHeaderChangesOnlyWhatIsNamed) {
  TempDir dir;
  writeRecording(dir);
  const auto expected = recordings::with(recordings::fields(dir / "rec"), "site", "y");
  const auto result = vqredit(dir, {"rec", "--fix-name", "--site", "y"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(recordings::fields(dir / "rec"), expected);
}

}  // namespace
