// Writing a data file: creating, channels, samples, closing and the sticky statuses.
#include "datafile/vqr.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/test_support.h"
#include "vqr_files.h"

using testing_support::fileExists;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;
using vqr_files::numbers;
using vqr_files::samples;

namespace {

using testing_support::case_printing::operator<<;

// Small whole numbers, which the codes used here store exactly under the default calibration; as
// f4 they take 10 * 4 = 40 bytes, the file size that the tests below look for.
const std::vector<double> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// A closed object answers each call with a refusal instead of failing. Closing it again counts as
// success and leaves the status at closed.
TEST(Vqr, DefaultObjectIsClosedAndRefusesWork) {
  vqr out;
  EXPECT_EQ(out.Status(), vqr_status::closed);
  EXPECT_EQ(out.Channels(), 0);
  EXPECT_EQ(out.add(1, vqr_code::f4, 0), nullptr);
  EXPECT_FALSE(out.remove(1));
  EXPECT_EQ(out.write(1, 10, ten.data()), vqr_status::closed);
  EXPECT_EQ(out.rewrite(1, 10, ten.data(), 0), vqr_status::closed);
  EXPECT_TRUE(out.close(vqr_header::text));
  EXPECT_EQ(out.Status(), vqr_status::closed);
}

// The extension stays part of the base name here, unlike in the calls that read an existing file,
// which accept the name with or without .vqr.
TEST(Vqr, CreateSetsTheDefaultsAndKeepsTheBaseName) {
  vqr out;
  EXPECT_TRUE(out.create("data/run.vqr"));
  EXPECT_EQ(out.Status(), vqr_status::ok);
  EXPECT_EQ(out.File(), "data/run.vqr");  // no extension is removed
  EXPECT_EQ(out.Version(), 100);
  EXPECT_EQ(out.Length(), 0);
  EXPECT_EQ(out.Date(), DT::date("1 jan 2000 0:0:0"));
  EXPECT_EQ(static_cast<long long>(out.Sampling()), 1000000);
  EXPECT_EQ(out.Comment(), "");
  EXPECT_EQ(out.Site(), "");
}

// The plain course of writing: create, add the channels, write the samples by channel number,
// close. The sample files are named after the base and the channel number, and the header is
// written by the close.
TEST(Vqr, TwoChannelsGiveAHeaderAndTwoSampleFiles) {
  TempDir dir;
  const std::string base = dir / "run";
  vqr out;
  ASSERT_TRUE(out.create(base));
  ASSERT_NE(out.add(1, vqr_code::f4, 0), nullptr);
  ASSERT_NE(out.add(2, vqr_code::f4, 0), nullptr);
  EXPECT_EQ(out.write(1, 10, ten.data()), vqr_status::ok);
  EXPECT_EQ(out.write(2, 10, ten.data()), vqr_status::ok);
  // Samples just written read back through the same object.
  EXPECT_EQ(samples(out, 2, 10), ten);
  ASSERT_TRUE(out.close(vqr_header::text));
  // A successful close empties the channel list, so chan pointers from add must not be used after
  // it.
  EXPECT_EQ(out.Channels(), 0);
  EXPECT_EQ(readFile(base + ".1").size(), 40u);
  EXPECT_EQ(readFile(base + ".2").size(), 40u);

  ivqr in(base);
  ASSERT_EQ(in.Status(), vqr_status::ok);
  EXPECT_EQ(numbers(in), (std::vector<int>{1, 2}));
  // Chan takes a position in the list, here the second channel, number 2, while read and write
  // take the channel number.
  EXPECT_EQ(in.Chan(1)->Offset(), 0);
  EXPECT_EQ(in.Chan(1)->Samples(), 10);
  EXPECT_EQ(samples(in, 1, 10), ten);
  const std::string header = readFile(base + ".vqr");
  EXPECT_NE(header.find(" length{0}\n channels{2}\n"), std::string::npos);  // own length unset
}

TEST(Vqr, EmptyFileHasNoChannelSection) {
  TempDir dir;
  vqr out;
  out.create(dir / "empty");
  ASSERT_TRUE(out.close(vqr_header::text));
  const std::string header = readFile(dir / "empty.vqr");
  EXPECT_EQ(header.find("[channel]"), std::string::npos);
  // The header stores the file name without its directory, so the expected text does not depend on
  // where the temporary directory lies.
  EXPECT_NE(header.find(" file{empty}\n[]\n"), std::string::npos);
  EXPECT_TRUE(ivqr(dir / "empty").Status() == vqr_status::ok);
}

// The second create first closes the open file as a normal close would, so its header and samples
// can be read at once. The new file's header appears only when that file is closed in turn.
TEST(Vqr, CreateOnAnOpenObjectClosesTheFirstFile) {
  TempDir dir;
  vqr out;
  out.create(dir / "first");
  out.add(1, vqr_code::f4, 0);
  out.write(1, 10, ten.data());
  EXPECT_TRUE(out.create(dir / "second"));
  EXPECT_EQ(out.Channels(), 0);
  EXPECT_TRUE(fileExists(dir / "first.vqr"));
  EXPECT_FALSE(fileExists(dir / "second.vqr"));
  ivqr first(dir / "first");
  EXPECT_EQ(samples(first, 1, 10), ten);
  EXPECT_TRUE(out.close(vqr_header::text));
  EXPECT_TRUE(fileExists(dir / "second.vqr"));
}

// Without an explicit close the destructor writes the header; the block ends before the file is
// read for that reason.
TEST(Vqr, DestructorWritesTheHeader) {
  TempDir dir;
  {
    vqr out;
    out.create(dir / "rec");
    out.add(4, vqr_code::u2, 0);
    out.write(4, 10, ten.data());
  }
  ivqr in(dir / "rec");
  ASSERT_EQ(in.Status(), vqr_status::ok);
  EXPECT_EQ(samples(in, 4, 10), ten);
}

// The setters need no open file and check nothing: a sampling of 0 and a length of -5 are kept as
// given, and the status stays closed.
TEST(Vqr, SettersChainAndWorkWithoutAFile) {
  vqr out;
  const DT::date start("15.06.2021 12:00:00");
  out.Comment("c").Site("s").Latitude("1 N").Longitude("2 E").Height("3 m");
  out.Date(start).Sampling(DT::time(0)).Length(-5);
  EXPECT_EQ(out.Status(), vqr_status::closed);
  EXPECT_EQ(out.Comment(), "c");
  EXPECT_EQ(out.Site(), "s");
  EXPECT_EQ(out.Latitude(), "1 N");
  EXPECT_EQ(out.Longitude(), "2 E");
  EXPECT_EQ(out.Height(), "3 m");
  EXPECT_EQ(out.Date(), start);
  EXPECT_EQ(static_cast<long long>(out.Sampling()), 0);
  EXPECT_EQ(out.Length(), -5);
}

// A duplicate number is a warning rather than a sticky error. add returns null and sets the
// status, but the first channel stays usable and the close still writes a header that lists it
// once.
TEST(Vqr, AddRefusesADuplicateNumberButTheFileStillCloses) {
  TempDir dir;
  vqr out;
  out.create(dir / "rec");
  chan* first = out.add(1, vqr_code::f4, 0);
  ASSERT_NE(first, nullptr);
  // A new channel has its file name from the start but opens no sample file until it is used.
  EXPECT_EQ(first->Status(), vqr_status::notOpened);
  EXPECT_EQ(first->File(), dir / "rec.1");
  EXPECT_EQ(out.add(1, vqr_code::u2, 5), nullptr);
  EXPECT_EQ(out.Status(), vqr_status::duplicateChannel);
  EXPECT_EQ(out.add(first, -1), nullptr);  // the source's own number
  EXPECT_EQ(out.Status(), vqr_status::duplicateChannel);
  EXPECT_EQ(out.Channels(), 1);
  EXPECT_TRUE(out.close(vqr_header::text));
  EXPECT_EQ(numbers(ivqr(dir / "rec")), std::vector<int>{1});
}

// The copy takes the names, the calibration, the delay and the comment. The source's offset 7 and
// its 10 samples are not carried over, so the copy starts empty at offset 0 with a sample file
// name of its own.
TEST(Vqr, AddCopiesADescriptionWithoutSamples) {
  TempDir dir;
  vqr out;
  out.create(dir / "rec");
  chan* source = out.add(1, vqr_code::u3, 7);
  source->Name("Z").Unit("nT").Scale(2).Sensitivity(3).Base(4).Rotation(5);
  source->Delay(DT::time(6)).Comment("c");
  out.write(1, 10, ten.data());
  chan* copy = out.add(source, 5);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Channel(), 5);
  EXPECT_EQ(copy->File(), dir / "rec.5");
  EXPECT_EQ(copy->Code(), 1);
  EXPECT_EQ(copy->Offset(), 0);
  EXPECT_EQ(copy->Samples(), 0);
  EXPECT_EQ(copy->Name(), "Z");
  EXPECT_EQ(copy->Unit(), "nT");
  EXPECT_EQ(copy->Scale(), 2);
  EXPECT_EQ(copy->Sensitivity(), 3);
  EXPECT_EQ(copy->Base(), 4);
  EXPECT_EQ(copy->Rotation(), 5);
  EXPECT_EQ(static_cast<long long>(copy->Delay()), 6);
  EXPECT_EQ(copy->Comment(), "c");
}

// The [channel] section without the keys that a copy sets itself: its stretch, its
// number and its file.
std::string describedKeys(const chan& c) {
  // wrs prints one key{value} per line after a blank, and a line is dropped only when it begins
  // with one of the four keys: " offset{7}" goes, " code{u3}" stays. Comparing the remaining text
  // covers a key added to the section later without a change here.
  std::ostringstream section;
  c.wrs(section, "");
  std::istringstream lines(section.str());
  std::string kept;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(" offset{", 0) != 0 && line.rfind(" length{", 0) != 0 &&
        line.rfind(" channel{", 0) != 0 && line.rfind(" file{", 0) != 0)
      kept += line + "\n";
  return kept;
}

// A description is copied whole, by the copy of a channel and by a file created from
// another: every other key of the copy's section is its source's, and a channel read
// from a section that names nothing but its code has the defaults of a new channel.
TEST(Vqr, DescriptionIsCopiedWhole) {
  TempDir dir;
  vqr out;
  out.create(dir / "rec");
  chan* source = out.add(1, vqr_code::u3, 7);
  source->Name("Z").Unit("nT").Scale(2).Sensitivity(3).Base(4).Rotation(5);
  source->Delay(DT::time(6)).Comment("c");
  ASSERT_EQ(out.write(1, 10, ten.data()), vqr_status::ok);
  const chan* copy = out.add(source, 5);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(describedKeys(*copy), describedKeys(*source));
  // describedKeys leaves the stretch out, so it is checked by itself: the source has offset 7, the
  // copy must have 0.
  EXPECT_EQ(copy->Description().offset, 0);
  EXPECT_EQ(copy->Description().length, 0);
  ASSERT_TRUE(out.close(vqr_header::text));

  ivqr in(dir / "rec");
  ASSERT_EQ(in.Status(), vqr_status::ok);
  vqr again;
  // The last argument asks for the channels as well, so both channel 1 and its copy, channel 5,
  // arrive in the new file.
  ASSERT_TRUE(again.create(dir / "again", in, true));
  ASSERT_EQ(again.Channels(), 2);
  EXPECT_EQ(describedKeys(*again.Chan(0)), describedKeys(*in.Chan(0)));
  EXPECT_EQ(again.Chan(0)->Channel(), 1);

  // Only the code is given and [] ends the section, so every other key must come from the defaults
  // of the reading constructor.
  std::istringstream section(" code{u3}\n[]");
  const chan fromHeader(section, "", vqr_mode::read);
  ASSERT_EQ(fromHeader.Status(), vqr_status::notOpened);
  // The number and the file name differ from those of fromHeader, which does not matter because
  // describedKeys drops both keys.
  const chan made("x", 1, vqr_code::u3, 0, vqr_mode::read);
  EXPECT_EQ(describedKeys(fromHeader), describedKeys(made));
  again.clear_chans();
}

// Removing takes a channel out of the list and so out of the header; its sample file stays on disk
// with what was written.
TEST(Vqr, RemoveDropsTheChannelButNotItsSampleFile) {
  TempDir dir;
  vqr out;
  out.create(dir / "rec");
  for (int number : {1, 2, 3}) {
    out.add(number, vqr_code::f4, 0);
    out.write(number, 10, ten.data());
  }
  EXPECT_TRUE(out.remove(2));
  EXPECT_EQ(numbers(out), (std::vector<int>{1, 3}));
  // The channels behind a removed one move up, so a position from before the call may now mean
  // another channel: position 1 was channel 2 and is now channel 3.
  EXPECT_EQ(out.Chan(1)->Channel(), 3);
  EXPECT_FALSE(out.remove(7));
  EXPECT_EQ(out.Status(), vqr_status::noChannelToRemove);
  // A later remove succeeds but does not clear the warning.
  EXPECT_FALSE(out.remove(1));
  EXPECT_EQ(out.Status(), vqr_status::noChannelToRemove);
  // Channel 1 is gone although remove returned false: the result follows the status, which still
  // holds the earlier warning, so the list is what tells whether a channel was removed.
  EXPECT_EQ(numbers(out), std::vector<int>{3});
  EXPECT_TRUE(out.close(vqr_header::text));
  EXPECT_EQ(readFile(dir / "rec.2").size(), 40u);
  EXPECT_EQ(numbers(ivqr(dir / "rec")), std::vector<int>{3});
}

// Operations that put the file into a sticky error, after which no header is written.
struct StickyCase {
  // One failing call on a file whose only channel is number 1, and the status it must leave
  // behind.
  const char* label;
  int code;    // of channel 1
  int number;  // the channel written to
  // Selects rewrite instead of write for the failing call.
  bool rewrite;
  int status;
};

class StickyError : public testing::TestWithParam<StickyCase> {};

// After the first error each call is refused with that same status, even a write to channel 1 that
// names an existing channel. The close fails too, and the channel list stays as it was.
TEST_P(StickyError, BlocksEverythingAndWritesNoHeader) {
  TempDir dir;
  const StickyCase& c = GetParam();
  {
    vqr out;
    out.create(dir / "rec");
    out.add(1, c.code, 0);
    const int status =
        c.rewrite ? out.rewrite(c.number, 10, ten.data(), 0) : out.write(c.number, 10, ten.data());
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(out.Status(), c.status);
    EXPECT_EQ(out.add(2, vqr_code::f4, 0), nullptr);
    EXPECT_FALSE(out.remove(1));
    EXPECT_EQ(out.write(1, 10, ten.data()), c.status);
    EXPECT_EQ(out.rewrite(1, 10, ten.data(), 0), c.status);
    EXPECT_FALSE(out.close(vqr_header::text));
    EXPECT_EQ(out.Status(), c.status);
    EXPECT_EQ(out.Channels(), 1);
  }
  // Checked after the block so that the destructor has run as well; it must not write a header
  // either.
  EXPECT_FALSE(fileExists(dir / "rec.vqr"));
}

// Each of the two errors is reached through both write and rewrite: a number that is not in the
// list, and a code that cannot be stored, whether txt or the unset -1.
INSTANTIATE_TEST_SUITE_P(
    Vqr, StickyError,
    testing::Values(StickyCase{"WriteUnknown", vqr_code::f4, 9, false, vqr_status::noChannel},
                    StickyCase{"RewriteUnknown", vqr_code::f4, 9, true, vqr_status::noChannel},
                    StickyCase{"WriteTxt", vqr_code::txt, 1, false, vqr_status::noStoredForm},
                    StickyCase{"RewriteUnsetCode", -1, 1, true, vqr_status::noStoredForm}),
    testing_support::namedBy(&StickyCase::label));

// The header type passed to close, and the status that the refusal must set.
class CloseType : public testing::TestWithParam<std::pair<int, int>> {};

TEST_P(CloseType, OtherThanTextWritesNothingAndKeepsTheChannels) {
  TempDir dir;
  {
    vqr out;
    out.create(dir / "rec");
    out.add(1, vqr_code::f4, 0);
    out.write(1, 10, ten.data());
    // A refused type is a failure of the file, not a wrong argument that can be corrected by a
    // second call: the status sticks and the close with text below fails as well.
    EXPECT_FALSE(out.close(GetParam().first));
    EXPECT_EQ(out.Status(), GetParam().second);
    EXPECT_EQ(out.Channels(), 1);
    EXPECT_FALSE(out.close(vqr_header::text));  // sticky: the destructor writes nothing either
  }
  EXPECT_FALSE(fileExists(dir / "rec.vqr"));
  EXPECT_EQ(readFile(dir / "rec.1").size(), 40u);  // the samples stay
}

// The compressed type is known but refused with its own status; 2 and -1 stand for numbers on
// either side of the known types.
INSTANTIATE_TEST_SUITE_P(Vqr, CloseType,
                         testing::Values(std::make_pair(vqr_header::compressed,
                                                        vqr_status::compressedHeader),
                                         std::make_pair(2, vqr_status::unknownHeader),
                                         std::make_pair(-1, vqr_status::unknownHeader)));

// A new file on an object whose close failed starts without the old file's channels.
TEST(Vqr, NewFileAfterAFailedCloseDropsTheOldChannels) {
  TempDir dir;
  // Channels 8 and 9 cannot be mistaken for the leftover channel 1.
  ASSERT_TRUE(vqr_files::makeFile(dir / "other", {8, 9}, ten));
  // Three ways to start again on the same object: a plain create, an open, and a create from a
  // source. Each gets a fresh vqr whose close has just failed with its channel still listed.
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    vqr out;
    out.create(dir / "rec");
    out.add(1, vqr_code::f4, 0);
    out.write(1, 10, ten.data());
    ASSERT_FALSE(out.close(vqr_header::compressed));
    ASSERT_EQ(out.Channels(), 1);
    if (way == 0) {
      EXPECT_TRUE(out.create(dir / "new"));
      EXPECT_EQ(out.Channels(), 0);
    } else if (way == 1) {
      EXPECT_TRUE(out.open(dir / "other"));
      EXPECT_EQ(numbers(out), (std::vector<int>{8, 9}));
    } else {
      // This way does not recover from the error, yet it must drop the old channel too.
      ivqr source(dir / "other");
      EXPECT_FALSE(out.create(dir / "new", source, true));  // still 16: not closed
      EXPECT_EQ(out.Status(), vqr_status::badSource);
      EXPECT_EQ(out.Channels(), 0);
    }
  }
}

// The parameter says whether the channels are copied too. SetUp writes the source file anew for
// each test, and expectCopy checks the result in the same way whether the source was passed as an
// object or by name.
class CreateFromSource : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    vqr out;
    out.create(dir / "src");
    out.Comment("two\nlines").Site("site").Latitude("1").Longitude("2").Height("3");
    // A length of 99 is longer than any channel, so a copy that took the stated length would be
    // told from one that took the length the reader works out.
    out.Date(DT::date("02.03.2004 05:06:07.080910")).Sampling(DT::time(2500000)).Length(99);
    // Number 3 is added before number 1, which lets the test see that a copy keeps the list order
    // instead of sorting by number.
    out.add(3, vqr_code::u2, 4)->Name("A").Unit("V").Scale(2);
    out.add(1, vqr_code::f4, 0)->Name("B");
    out.write(3, 10, ten.data());
    out.write(1, 10, ten.data());
    ASSERT_TRUE(out.close(vqr_header::text));
    // Kept to show later that writing to the copy leaves the source's sample file as it was.
    sourceSamples = readFile(dir / "src.3");
  }

  void expectCopy(vqr& copy) {
    ASSERT_EQ(copy.Status(), vqr_status::ok);
    EXPECT_EQ(copy.File(), dir / "copy");
    EXPECT_EQ(copy.Comment(), "two\nlines");
    EXPECT_EQ(copy.Site(), "site");
    EXPECT_EQ(copy.Latitude(), "1");
    EXPECT_EQ(copy.Longitude(), "2");
    EXPECT_EQ(copy.Height(), "3");
    EXPECT_EQ(copy.Date(), DT::date("02.03.2004 05:06:07.080910"));
    EXPECT_EQ(static_cast<long long>(copy.Sampling()), 2500000);
    // Channel 3 ends at 4 + 10 = 14 and channel 1 at 10, so the reader replaces the 99 by 14.
    EXPECT_EQ(copy.Length(), 14);  // the source's length as its header reader left it
    // Without channels only the fields of the file itself are copied, and there is nothing further
    // to check.
    if (!GetParam()) {
      EXPECT_EQ(copy.Channels(), 0);
      return;
    }
    ASSERT_EQ(numbers(copy), (std::vector<int>{3, 1}));
    const chan* a = copy.Chan(0);
    // The sample file is named after the copy's base. With the source's name kept, writing to the
    // copy would go into the source's samples.
    EXPECT_EQ(a->File(), dir / "copy.3");
    EXPECT_EQ(a->Name(), "A");
    EXPECT_EQ(a->Unit(), "V");
    EXPECT_EQ(a->Scale(), 2);
    EXPECT_EQ(a->Code(), 0);
    EXPECT_EQ(a->Offset(), 0);
    EXPECT_EQ(a->Samples(), 0);
    EXPECT_EQ(copy.write(1, 10, ten.data()), vqr_status::ok);
    EXPECT_TRUE(copy.close(vqr_header::text));
    ivqr in(dir / "copy");
    EXPECT_EQ(samples(in, 1, 10), ten);
    EXPECT_EQ(readFile(dir / "copy.1").size(), 40u);
    EXPECT_EQ(readFile(dir / "src.3"), sourceSamples);
  }

  TempDir dir;
  std::string sourceSamples;
};

TEST_P(CreateFromSource, Object) {
  ivqr source(dir / "src");
  vqr copy;
  EXPECT_TRUE(copy.create(dir / "copy", source, GetParam()));
  expectCopy(copy);
}

// Here create opens the source itself, and the name may carry its .vqr extension.
TEST_P(CreateFromSource, FileName) {
  vqr copy;
  EXPECT_TRUE(copy.create(dir / "copy", dir / "src.vqr", GetParam()));
  expectCopy(copy);
}

INSTANTIATE_TEST_SUITE_P(Vqr, CreateFromSource, testing::Bool());

// A source that was never opened and one whose header could not be read both give badSource; the
// source's own status is not passed on. The new file is not opened, so neither the close nor the
// destructor writes a header.
TEST(Vqr, CreateFromAFailedOrClosedSourceGives16) {
  TempDir dir;
  ivqr closed;
  ivqr missing(dir / "missing");
  ASSERT_EQ(missing.Status(), vqr_status::headerUnreadable);
  for (const ivqr* source : {&closed, &missing}) {
    vqr out;
    EXPECT_FALSE(out.create(dir / "copy", *source, true));
    EXPECT_EQ(out.Status(), vqr_status::badSource);
    EXPECT_FALSE(out.close(vqr_header::text));
  }
  EXPECT_FALSE(fileExists(dir / "copy.vqr"));

  // 16 is sticky for creating with a source; a plain create starts over.
  ASSERT_TRUE(vqr_files::makeFile(dir / "src", {1}, ten));
  vqr out;
  out.create(dir / "copy", closed, false);
  // The source is valid this time, so the refusal comes only from the status left by the call
  // before.
  EXPECT_FALSE(out.create(dir / "copy", ivqr(dir / "src"), false));
  EXPECT_EQ(out.Status(), vqr_status::badSource);
  EXPECT_TRUE(out.create(dir / "copy"));
}

// A source name that cannot be opened leaves the object as it was, unlike a failed source object,
// which sets badSource.
TEST(Vqr, CreateFromAMissingFileNameChangesNothing) {
  TempDir dir;
  vqr out;
  EXPECT_FALSE(out.create(dir / "copy", dir / "missing", true));
  EXPECT_EQ(out.Status(), vqr_status::closed);
  out.create(dir / "rec");
  out.add(1, vqr_code::f4, 0);
  // The result tells that the object is in order, not that a file was created: with rec still open
  // it is true. A caller has to look at File() to know which file is open.
  EXPECT_TRUE(out.create(dir / "copy", dir / "missing", true));  // still the open file
  EXPECT_EQ(out.File(), dir / "rec");
  EXPECT_EQ(out.Channels(), 1);
}

// The argument given to add and the number that the copy must get from a source with number 4.
struct CopyNumber {
  int argument;
  int number;
  // std::tie holds a reference to argument, so the result must not outlive this object; the
  // expected number is left out.
  auto fields() const { return std::tie(argument); }
};

class CopiedChannel : public testing::TestWithParam<CopyNumber> {};

// 0 is a number like any other; only a negative argument takes the source's.
TEST_P(CopiedChannel, TakesTheArgumentUnlessNegative) {
  TempDir dir;
  vqr other;
  other.create(dir / "src");
  // The source belongs to another open file; the copy must still be named after the file it is
  // added to.
  const chan* source = other.add(4, vqr_code::f4, 0);
  vqr out;
  out.create(dir / "rec");
  chan* copy = out.add(source, GetParam().argument);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Channel(), GetParam().number);
  EXPECT_EQ(copy->File(), dir / "rec." + std::to_string(GetParam().number));
}

// 0 lies just above the limit and is used as it is, while -1 and -5 both give the source's 4, so
// each negative number acts alike.
INSTANTIATE_TEST_SUITE_P(Vqr, CopiedChannel,
                         testing::Values(CopyNumber{0, 0}, CopyNumber{7, 7}, CopyNumber{-1, 4},
                                         CopyNumber{-5, 4}));

// A sample file left on disk is emptied by a new file, kept by an update.
TEST(Vqr, CreateTruncatesAnOldSampleFile) {
  TempDir dir;
  // 100 old bytes against one f4 sample: if the file were kept or only overwritten at its start,
  // its size would stay 100 instead of 4.
  writeFile(dir / "rec.1", std::string(100, 'x'));
  vqr out;
  out.create(dir / "rec");
  out.add(1, vqr_code::f4, 0);
  ASSERT_EQ(out.write(1, 1, ten.data()), vqr_status::ok);
  ASSERT_TRUE(out.close(vqr_header::text));
  EXPECT_EQ(readFile(dir / "rec.1").size(), 4u);
}

// open finishes the file in hand before it reads the other one: first gets its header and keeps
// its samples, and the list then holds only the channel of old.
TEST(Vqr, OpenOnAnOpenObjectClosesTheFirstFile) {
  TempDir dir;
  ASSERT_TRUE(vqr_files::makeFile(dir / "old", {2}, ten));
  vqr out;
  out.create(dir / "first");
  out.add(1, vqr_code::f4, 0);
  out.write(1, 10, ten.data());
  EXPECT_TRUE(out.open(dir / "old.vqr"));
  EXPECT_EQ(numbers(out), std::vector<int>{2});
  ivqr first(dir / "first");
  ASSERT_EQ(first.Status(), vqr_status::ok);
  EXPECT_EQ(samples(first, 1, 10), ten);
}

}  // namespace
