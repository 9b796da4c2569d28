// Opening a data file for update, and replacing its header safely when it is closed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "datafile/vqr.h"
#include "support/case_names.h"
#include "support/test_support.h"
#include "vqr_files.h"

using testing_support::fileExists;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::temporariesIn;
using testing_support::writeFile;
using vqr_files::makeFile;
using vqr_files::samples;
using vqr_files::undef;

namespace {

using testing_support::case_printing::operator<<;

// Exercises the round trip of a data file: a file is made in a temporary directory, its header
// text is sometimes edited, and then a vqr opens or creates it, writes samples and closes. The
// results are read back through ivqr or compared as raw bytes. Each test shares state only through
// the files in its own directory, and the order matters, because the tests look for the new header
// after close has run. The failure tests instead check that close reports its status, that
// whatever stood under the header's name is still there, and in several cases that no temporary
// file is left behind.
const std::vector<double> tenSamples = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// Replaces the first occurrence of from in the file at path; false when it is not there.
bool edit(const std::string& path, const std::string& from, const std::string& to) {
  std::string text = readFile(path);
  const auto at = text.find(from);
  // Nothing is written when the text is missing, so a caller's ASSERT_TRUE stops the test instead
  // of letting it run on an unedited header.
  if (at == std::string::npos) return false;
  writeFile(path, text.replace(at, from.size(), to));
  return true;
}

// One header text, written to rec.vqr byte for byte, and the status that open must leave.
struct UpdateOpenCase {
  const char* label;
  const char* header;  // null: no header file
  int status;
};

class OpenForUpdate : public testing::TestWithParam<UpdateOpenCase> {};

TEST_P(OpenForUpdate, GivesTheHeaderStatus) {
  TempDir dir;
  const UpdateOpenCase& c = GetParam();
  if (c.header != nullptr) writeFile(dir / "rec.vqr", c.header);
  {
    // The object is destroyed at the end of this block without a close, so the comparison below
    // also covers what its destructor does to the header.
    vqr up;
    EXPECT_EQ(up.open(dir / "rec.vqr"), c.status == vqr_status::ok);
    EXPECT_EQ(up.Status(), c.status);
    // File() gives the path without ".vqr", and does so after a refused open as well.
    EXPECT_EQ(up.File(), dir / "rec");
  }
  if (c.status == vqr_status::ok) return;
  // A file that could not be opened keeps its header, or still has none.
  if (c.header == nullptr) {
    EXPECT_FALSE(fileExists(dir / "rec.vqr"));
  } else {
    EXPECT_EQ(readFile(dir / "rec.vqr"), c.header);
  }
}

// The refused headers each depart from "Good" in one respect. "Compressed" has a plain text body,
// so its first eight characters alone must be enough to refuse it.
INSTANTIATE_TEST_SUITE_P(
    Vqr, OpenForUpdate,
    testing::Values(
        UpdateOpenCase{"Good", "#vqrTXT0\n[info]\n file{rec}\n[]\n", vqr_status::ok},
        UpdateOpenCase{"Missing", nullptr, vqr_status::headerUnreadable},
        UpdateOpenCase{"Short", "#vqr", vqr_status::headerShort},
        UpdateOpenCase{"Compressed", "#vqrBZ20\n[info]\n file{rec}\n[]\n",
                       vqr_status::compressedUpdate},
        UpdateOpenCase{"Foreign", "#vqrTXT1\n[info]\n file{rec}\n[]\n", vqr_status::unknownHeader},
        UpdateOpenCase{"BadText", "#vqrTXT0\n[info]\n bogus{1}\n[]\n", vqr_status::headerInvalid},
        UpdateOpenCase{"OtherName", "#vqrTXT0\n[info]\n file{other}\n[]\n",
                       vqr_status::fileNameMismatch},
        UpdateOpenCase{"ZeroSampling", "#vqrTXT0\n[info]\n sampling{0s}\n file{rec}\n[]\n",
                       vqr_status::zeroSampling}),
    testing_support::namedBy(&UpdateOpenCase::label));

// Channel 1 starts at position 2 and gets five samples, channel 2 starts at 0 and gets three, so
// the stored length is max(2 + 5, 0 + 3) = 7.
TEST(VqrUpdate, AppendsAndRewritesAfterTheStoredSamples) {
  TempDir dir;
  const std::string base = dir / "rec";
  {
    vqr out;
    out.create(base);
    out.Comment("old").Site("here");
    out.add(1, vqr_code::f4, 2);
    out.add(2, vqr_code::u2, 0);
    ASSERT_EQ(out.write(1, 5, tenSamples.data()), vqr_status::ok);
    ASSERT_EQ(out.write(2, 3, tenSamples.data()), vqr_status::ok);
    ASSERT_TRUE(out.close(vqr_header::text));
  }
  // A version other than the one the writer stored shows later that open read the number and close
  // kept it.
  ASSERT_TRUE(edit(base + ".vqr", " version{100}", " version{123}"));

  vqr up;
  // The extension is stripped in capitals too; the file on disk is still rec.vqr.
  ASSERT_TRUE(up.open(base + ".VQR"));
  EXPECT_EQ(up.File(), base);
  EXPECT_EQ(up.Version(), 123);
  EXPECT_EQ(up.Length(), 7);
  ASSERT_EQ(up.Channels(), 2);
  // Chan() takes an index from 0, while write, rewrite and remove take the channel number from the
  // header.
  EXPECT_EQ(up.Chan(0)->File(), base + ".1");
  const double more[] = {6, 7}, nine[] = {9}, eights[] = {8, 8};
  EXPECT_EQ(up.write(1, 2, more), vqr_status::ok);
  // Positions count from the start of the file and include the channel's offset. Position 3 of
  // channel 1 is therefore its second stored sample, and the 2 there becomes 9.
  EXPECT_EQ(up.rewrite(1, 1, nine, 3), vqr_status::ok);
  EXPECT_EQ(up.rewrite(2, 2, eights, 5), vqr_status::ok);  // leaves a gap at 3 and 4
  ASSERT_NE(up.add(3, vqr_code::f4, 0), nullptr);
  EXPECT_EQ(up.write(3, 1, nine), vqr_status::ok);
  // Only the comment and length are set here, so the site "here" must come through from the old
  // header.
  up.Comment("new").Length(9);
  ASSERT_TRUE(up.close(vqr_header::text));

  ivqr in(base);
  ASSERT_EQ(in.Status(), vqr_status::ok);
  EXPECT_EQ(in.Version(), 123);
  EXPECT_EQ(in.Comment(), "new");
  EXPECT_EQ(in.Site(), "here");
  EXPECT_EQ(in.Length(), 9);
  // Two undefined positions come from the offset, 6 and 7 were appended after the stored 5, and
  // position 9 lies past the end.
  EXPECT_EQ(samples(in, 1, 10), (std::vector<double>{undef, undef, 1, 9, 3, 4, 5, 6, 7, undef}));
  EXPECT_EQ(samples(in, 2, 7), (std::vector<double>{1, 2, 3, undef, undef, 8, 8}));
  EXPECT_EQ(samples(in, 3, 2), (std::vector<double>{9, undef}));
}

TEST(VqrUpdate, LongerSampleFileKeepsItsTail) {
  TempDir dir;
  const std::string base = dir / "rec";
  ASSERT_TRUE(makeFile(base, {1}, tenSamples));
  // The searched text spans the line break so that it matches the length directly before
  // channel{1}, not a length elsewhere in the header.
  ASSERT_TRUE(edit(base + ".vqr", " length{10}\n channel{1}", " length{4}\n channel{1}"));
  const std::string before = readFile(base + ".1");

  vqr up;
  ASSERT_TRUE(up.open(base));
  const double more[] = {-1, -2};
  EXPECT_EQ(up.write(1, 2, more), vqr_status::ok);
  ASSERT_TRUE(up.close(vqr_header::text));

  const std::string after = readFile(base + ".1");
  ASSERT_EQ(after.size(), before.size());
  // A sample takes four bytes here. The four samples the header admits fill bytes 0 to 15, the two
  // new ones replace bytes 16 to 23, and the old samples 7 to 10 stay from byte 24 on.
  EXPECT_EQ(after.substr(0, 16), before.substr(0, 16));
  EXPECT_NE(after.substr(16, 8), before.substr(16, 8));
  EXPECT_EQ(after.substr(24), before.substr(24));
  ivqr in(base);
  // The seventh value reads as undefined although its bytes are still in the file: the header's
  // length of 6 bounds the reading, not the file's size.
  EXPECT_EQ(samples(in, 1, 7), (std::vector<double>{1, 2, 3, 4, -1, -2, undef}));
}

TEST(VqrUpdate, SampleFileInASubdirectoryStaysThere) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
  ASSERT_TRUE(makeFile(dir / "sub/rec", {1}, {1, 2, 3}));
  // A header next to the subdirectory naming its sample file "sub/rec.1".
  writeFile(dir / "rec.vqr", readFile(dir / "sub/rec.vqr"));
  ASSERT_TRUE(edit(dir / "rec.vqr", " file{rec.1}", " file{sub/rec.1}"));

  vqr up;
  ASSERT_TRUE(up.open(dir / "rec"));
  // The name in the header is taken relative to the header's directory, and File() returns the
  // joined path.
  EXPECT_EQ(up.Chan(0)->File(), dir / "sub/rec.1");
  const double more[] = {4, 5};
  EXPECT_EQ(up.write(1, 2, more), vqr_status::ok);
  ASSERT_TRUE(up.close(vqr_header::text));

  // The header must get the relative name back, not the joined path or the bare file name, or the
  // next open would look in the wrong place.
  EXPECT_NE(readFile(dir / "rec.vqr").find(" file{sub/rec.1}\n"), std::string::npos);
  EXPECT_FALSE(fileExists(dir / "rec.1"));
  ivqr in(dir / "rec");
  EXPECT_EQ(samples(in, 1, 5), (std::vector<double>{1, 2, 3, 4, 5}));
  // And it survives a second update unchanged.
  ASSERT_TRUE(up.open(dir / "rec"));
  ASSERT_TRUE(up.close(vqr_header::text));
  // This reader was opened before the second update; the new ivqr on the next line is the one that
  // reads the header just written.
  EXPECT_EQ(samples(in, 1, 5), (std::vector<double>{1, 2, 3, 4, 5}));
  EXPECT_EQ(ivqr(dir / "rec").Chan(0)->File(), dir / "sub/rec.1");
}

// Each path leads out of dir/sub to dir/up.1. "x/../../up.1" goes down into sub/x, back to sub and
// then up to dir, so a check of the leading ".." alone would miss it.
struct Escape {
  const char* label;
  const char* file;  // the "file" value, from the header's directory dir/sub
  bool exists;       // whether dir/up.1 is there before
};

class UpdateOutsideTheDirectory : public testing::TestWithParam<Escape> {};

TEST_P(UpdateOutsideTheDirectory, IsRefused) {
  TempDir dir;
  const Escape& c = GetParam();
  ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
  // The system resolves "x/.." only when x exists, so without this directory the "Through" case
  // could not be read at all.
  ASSERT_EQ(::mkdir((dir / "sub/x").c_str(), 0755), 0);
  ASSERT_TRUE(makeFile(dir / "sub/rec", {1}, {1, 2, 3}));
  ASSERT_TRUE(edit(dir / "sub/rec.vqr", " file{rec.1}", std::string(" file{") + c.file + "}"));
  // The copy holds the same three samples, so reading through the outside path has a known result.
  if (c.exists) writeFile(dir / "up.1", readFile(dir / "sub/rec.1"));
  const std::string header = readFile(dir / "sub/rec.vqr");

  if (c.exists) {  // reading such a file stays allowed
    ivqr in(dir / "sub/rec");
    EXPECT_EQ(samples(in, 1, 3), (std::vector<double>{1, 2, 3}));
  }
  {
    vqr up;
    // The open itself succeeds; the refusal comes with the first write, and it then makes close
    // fail too.
    ASSERT_TRUE(up.open(dir / "sub/rec"));
    const double value[] = {4};
    EXPECT_EQ(up.write(1, 1, value), vqr_status::sampleFileUnopened);
    EXPECT_FALSE(up.close(vqr_header::text));
  }
  EXPECT_EQ(readFile(dir / "sub/rec.vqr"), header);
  // In the "Missing" case this shows that no file was created outside the directory.
  EXPECT_EQ(fileExists(dir / "up.1"), c.exists);
  if (c.exists) {
    // The header no longer names sub/rec.1, so that file still has the original bytes and serves
    // as the reference.
    EXPECT_EQ(readFile(dir / "up.1"), readFile(dir / "sub/rec.1"));
  }
}

INSTANTIATE_TEST_SUITE_P(Vqr, UpdateOutsideTheDirectory,
                         testing::Values(Escape{"Parent", "../up.1", true},
                                         Escape{"Through", "x/../../up.1", true},
                                         Escape{"Missing", "../up.1", false}),
                         testing_support::namedBy(&Escape::label));

// Header replacement under a file-size limit too small for the header, in a child
// process: the close must fail with 17 and leave what was there.
class SizeLimitedClose : public testing::TestWithParam<bool> {};

TEST_P(SizeLimitedClose, KeepsThePreviousHeader) {
  TempDir dir;
  const std::string base = dir / "rec";
  const bool update = GetParam();
  if (update) {
    ASSERT_TRUE(makeFile(base, {1}, tenSamples));
  }
  // For a new file there is no header yet. Before then holds what readFile gives for a missing
  // file, and the comparison at the end uses the same call.
  const std::string before = readFile(base + ".vqr");

  // The limit and the ignored signal last for the life of a process, so they are set in a child
  // and cannot affect later tests.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit returns an error instead of killing the child.
    // At most 11 samples of 4 bytes, 44 in all, fit under 64 bytes, so the sample write succeeds
    // and the header write is the one to fail.
    const rlimit limit{64, 64};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    vqr out;
    const double value[] = {11};
    // Zero means that every step went as expected, and the other values tell the parent which step
    // did not. The child leaves by _exit, which runs no destructors, so its copy of dir cannot act
    // on the directory the parent still checks.
    int code = 0;
    // The chain performs the steps in order as it tests them. After the failed close the channel
    // must still be there, and a second close must fail with the same status.
    if (update ? !out.open(base) : !(out.create(base) && out.add(1, vqr_code::f4, 0)))
      code = 1;
    else if (out.write(1, 1, value) != vqr_status::ok)
      code = 2;
    else if (out.close(vqr_header::text))
      code = 3;
    else if (out.Status() != vqr_status::headerWriteFailed || out.Channels() != 1)
      code = 4;
    else if (out.close(vqr_header::text) || out.Status() != vqr_status::headerWriteFailed)
      code = 5;
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child killed by a signal has no exit code, so this must hold before the code is read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(fileExists(base + ".vqr"), update);
  EXPECT_EQ(readFile(base + ".vqr"), before);
  EXPECT_EQ(temporariesIn(dir.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Vqr, SizeLimitedClose, testing::Bool());

TEST(VqrClose, DirectoryWhereTheHeaderMustGoGives17) {
  TempDir dir;
  // A file cannot take the name of an existing directory, so the samples are written as usual and
  // only the close fails.
  ASSERT_EQ(::mkdir((dir / "rec.vqr").c_str(), 0755), 0);
  vqr out;
  out.create(dir / "rec");
  out.add(1, vqr_code::f4, 0);
  ASSERT_EQ(out.write(1, 10, tenSamples.data()), vqr_status::ok);
  EXPECT_FALSE(out.close(vqr_header::text));
  EXPECT_EQ(out.Status(), vqr_status::headerWriteFailed);
  EXPECT_EQ(out.Channels(), 1);
  EXPECT_EQ(samples(out, 1, 1), std::vector<double>{});  // sticky: nothing is read
  struct stat st;
  ASSERT_EQ(::stat((dir / "rec.vqr").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(temporariesIn(dir.path()), std::vector<std::string>{});
  // The next file starts without the failed file's channel.
  EXPECT_TRUE(out.create(dir / "next"));
  EXPECT_EQ(out.Channels(), 0);
}

TEST(VqrClose, MissingDirectoryGives17) {
  TempDir dir;
  vqr out;
  out.create(dir / "no/such/rec");
  // No channel was added, so the failure here comes from the header alone and not from a sample
  // file.
  EXPECT_FALSE(out.close(vqr_header::text));
  EXPECT_EQ(out.Status(), vqr_status::headerWriteFailed);
}

// Header names up to the file system's name limit: the replacement must not need a
// longer name than the header itself.
class LongHeaderName : public testing::TestWithParam<int> {};

TEST_P(LongHeaderName, IsWrittenAndReplaced) {
  TempDir dir;
  // The limit depends on the file system that holds the directory. pathconf returns -1 when there
  // is none, and the next line catches that.
  const long nameMax = ::pathconf(dir.path().c_str(), _PC_NAME_MAX);
  ASSERT_GT(nameMax, 16);
  // GetParam() characters short of the limit for "NAME.vqr".
  const std::string base =
      dir / std::string(static_cast<std::size_t>(nameMax - 4 - GetParam()), 'r');
  // With a limit of 255 and parameter 0 the base has 251 letters, so the header's name has exactly
  // 255 characters and the sample file's name two fewer.
  ASSERT_TRUE(makeFile(base, {1}, tenSamples));
  vqr up;
  ASSERT_TRUE(up.open(base + ".vqr"));
  const double value[] = {11};
  ASSERT_EQ(up.write(1, 1, value), vqr_status::ok);
  EXPECT_TRUE(up.close(vqr_header::text));
  EXPECT_EQ(up.Status(), vqr_status::closed);
  ivqr in(base);
  ASSERT_EQ(in.Status(), vqr_status::ok);
  std::vector<double> expected = tenSamples;
  expected.push_back(11);
  EXPECT_EQ(samples(in, 1, 11), expected);
  EXPECT_EQ(temporariesIn(dir.path()), std::vector<std::string>{});
}

// 0 leaves no room for a single extra character in a temporary name, and the other values leave
// that many.
INSTANTIATE_TEST_SUITE_P(VqrClose, LongHeaderName, testing::Values(0, 1, 9, 10, 50));

TEST(VqrClose, HeaderKeepsItsPermissions) {
  TempDir dir;
  const std::string base = dir / "rec";
  // The mask clears bits of the usual 0666, giving 0640. It belongs to the whole process, so it is
  // restored before the assertion on made can leave the test.
  const mode_t previous = ::umask(027);
  const bool made = makeFile(base, {1}, tenSamples);
  ::umask(previous);
  ASSERT_TRUE(made);
  struct stat st;
  ASSERT_EQ(::stat((base + ".vqr").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);  // as a header written in place would be

  // Under a common mask of 022 a new file would get 0644, so finding 0604 after the close shows
  // that the mode was carried over from the old header.
  ASSERT_EQ(::chmod((base + ".vqr").c_str(), 0604), 0);
  vqr up;
  ASSERT_TRUE(up.open(base));
  ASSERT_TRUE(up.close(vqr_header::text));
  ASSERT_EQ(::stat((base + ".vqr").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
}

// Two sections with one number, as a header may hold: write and remove use the last.
TEST(VqrUpdate, RepeatedNumberMeansTheLastChannel) {
  TempDir dir;
  writeFile(dir / "rec.vqr",
            "#vqrTXT0\n[info]\n file{rec}\n"
            "[channel]\n channel{1}\n code{f4}\n file{rec.a}\n"
            "[channel]\n channel{1}\n code{f4}\n file{rec.b}\n[]\n");
  vqr up;
  ASSERT_TRUE(up.open(dir / "rec"));
  // Both sections say channel 1. The samples must land in rec.b, 10 of 4 bytes each, and rec.a
  // must not be created.
  ASSERT_EQ(up.write(1, 10, tenSamples.data()), vqr_status::ok);
  EXPECT_FALSE(fileExists(dir / "rec.a"));
  EXPECT_EQ(readFile(dir / "rec.b").size(), 40u);
  EXPECT_TRUE(up.remove(1));
  ASSERT_EQ(up.Channels(), 1);
  EXPECT_EQ(up.Chan(0)->File(), dir / "rec.a");
  EXPECT_TRUE(up.close(vqr_header::text));
  // The end mark directly after rec.a shows that the section for rec.b is gone.
  EXPECT_NE(readFile(dir / "rec.vqr").find(" file{rec.a}\n[]\n"), std::string::npos);
}

}  // namespace
