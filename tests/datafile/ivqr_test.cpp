/*
 * Tests ivqr, which opens a recording's header, finds its channels and reads their samples as
 * doubles. The tests write small header and sample files into a temporary directory, open them by
 * name and compare the status and the values that come back. The status is the state that links
 * the calls: a failed open or read leaves an error there that stops later reads until the
 * recording is opened again, while a warning stops nothing. Further tests cover init, which takes
 * over another recording's description, and header names that are no regular files.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <future>
#include <ostream>
#include <string>
#include <vector>

#include "datafile/vqr.h"
#include "support/case_names.h"
#include "support/data_files.h"
#include "support/test_support.h"

namespace {

using testing_support::case_printing::operator<<;

using testing_support::TempDir;
using testing_support::writeFile;

// Compared with == within whole vectors below, so it has to be an ordinary number that equals
// itself, not a NaN.
const double U = static_cast<double>(UNDEF::Undef);

// A header for DIR/NAME.vqr with the given sections after [info].
std::string header(const std::string& name, const std::string& rest = std::string(),
                   const std::string& sampling = "1s") {
  using data_files::key;
  // rest follows the [info] keys directly, so keys placed before its first section name, such as "
  // site{S}\n", still belong to [info].
  return data_files::header(
      key("date", "01.01.2000 00:00:00") + key("sampling", sampling) + key("file", name) + rest,
      {});
}

// A [channel] section whose sample file is "rec.N" whatever the header is called. With length 0 no
// sample file is needed to open the header.
std::string channel(int number, int offset, int length, const std::string& code = "u2") {
  using data_files::key;
  return "[channel]\n" + key("channel", number) + key("offset", offset) + key("length", length) +
         key("code", code) + key("file", "rec." + std::to_string(number));
}

// Without a file the date is not good and the sampling and length are zero, but the version is
// already 100.
TEST(Ivqr, StartsClosed) {
  ivqr f;
  EXPECT_EQ(f.Status(), vqr_status::closed);
  EXPECT_EQ(f.Channels(), 0);
  EXPECT_EQ(f.File(), "");
  EXPECT_FALSE(f.Date().good());
  EXPECT_EQ(static_cast<long long>(f.Sampling()), 0LL);
  EXPECT_EQ(f.Length(), 0);
  EXPECT_EQ(f.Version(), 100);
}

struct NameCase {
  std::string name;
  std::string file;
};

class StripExtension : public ::testing::TestWithParam<NameCase> {};

TEST_P(StripExtension, KeepsTheNameWithoutDotVqr) {
  ivqr f;
  f.vqrfile(GetParam().name);
  EXPECT_EQ(f.File(), GetParam().file);
}

// One extension is taken off, in upper or lower case, and only if something stands before it:
// ".vqr" stays whole, while "d/.vqr" becomes "d/" because the directory counts as something.
// "rec.vqr.vqr" loses just the last one.
INSTANTIATE_TEST_SUITE_P(Names, StripExtension,
                         ::testing::Values(NameCase{"rec.vqr", "rec"}, NameCase{"rec.VQR", "rec"},
                                           NameCase{"rec.Vqr", "rec"}, NameCase{"rec", "rec"},
                                           NameCase{".vqr", ".vqr"}, NameCase{"rec.vq", "rec.vq"},
                                           NameCase{"x.vqr", "x"}, NameCase{"d/.vqr", "d/"},
                                           NameCase{"rec.vqr.vqr", "rec.vqr"},
                                           NameCase{"recvqr", "recvqr"}, NameCase{"", ""}));

class OpenByName : public ::testing::TestWithParam<std::string> {};

TEST_P(OpenByName, OpensTheLowerCaseHeader) {
  TempDir dir;
  writeFile(dir / "rec.vqr", header("rec"));
  ivqr f;
  EXPECT_TRUE(f.open(dir / GetParam()));
  EXPECT_EQ(f.Status(), vqr_status::ok);
  EXPECT_EQ(f.File(), dir / "rec");
}

INSTANTIATE_TEST_SUITE_P(Names, OpenByName, ::testing::Values("rec", "rec.vqr", "rec.VQR"));

TEST(Ivqr, DotVqrAloneLooksForDotVqrDotVqr) {
  TempDir dir;
  writeFile(dir / ".vqr.vqr", header(".vqr"));
  // Given a null buffer, getcwd allocates the result, hence the free below. The test has to change
  // directory because ".vqr" is kept whole only without a directory before it.
  char* old = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  ivqr f(".vqr");
  // Taken before going back, and checked only afterwards, so that a failed check cannot leave the
  // whole process in the temporary directory.
  const int status = f.Status();
  ASSERT_EQ(chdir(old), 0);
  std::free(old);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(f.File(), ".vqr");
}

struct OpenCase {
  const char* name;
  std::string bytes;  // empty name: no file at all
  int status;
};

class OpenFailure : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenFailure, GivesItsStatusAndNoChannels) {
  const OpenCase& c = GetParam();
  TempDir dir;
  // Missing and Empty both have no bytes, so the expected status tells them apart: for 3 no file
  // is written.
  if (c.status != 3) writeFile(dir / "rec.vqr", c.bytes);
  ivqr f(dir / "rec.vqr");
  EXPECT_EQ(f.Status(), c.status);
  EXPECT_EQ(f.Channels(), 0);
  EXPECT_EQ(f.File(), dir / "rec");
  // The description is not touched before the header text is parsed.
  EXPECT_FALSE(f.Date().good());
  EXPECT_EQ(static_cast<long long>(f.Sampling()), 0LL);
  // The second try leaves the extension out and has to fail like the first.
  EXPECT_FALSE(f.open(dir / "rec"));
  // Opening for update checks the magic alike; only a compressed header has a status of
  // its own there.
  vqr up;
  EXPECT_FALSE(up.open(dir / "rec"));
  EXPECT_EQ(up.Status(),
            c.status == vqr_status::compressedHeader ? vqr_status::compressedUpdate : c.status);
  EXPECT_EQ(up.File(), dir / "rec");
}

// The magic is eight bytes: seven are too short, and eight are enough to recognise a compressed
// header without any text after them. It must stand at the very start and in its exact case, so a
// byte order mark or a blank before it makes the header unknown.
INSTANTIATE_TEST_SUITE_P(
    Headers, OpenFailure,
    ::testing::Values(
        OpenCase{"Missing", "", vqr_status::headerUnreadable},
        OpenCase{"Empty", "", vqr_status::headerShort},
        OpenCase{"FiveBytes", "#vqrT", vqr_status::headerShort},
        OpenCase{"SevenBytes", "#vqrTXT", vqr_status::headerShort},
        OpenCase{"Compressed", "#vqrBZ20\n[info]\n file{rec}\n[]\n", vqr_status::compressedHeader},
        OpenCase{"CompressedOnly", "#vqrBZ20", vqr_status::compressedHeader},
        OpenCase{"OtherMagic", "#vqrTXT1\n[info]\n file{rec}\n[]\n", vqr_status::unknownHeader},
        OpenCase{"LowerCaseMagic", "#vqrtxt0[]", vqr_status::unknownHeader},
        OpenCase{"ByteOrderMark", "\xEF\xBB\xBF#vqrTXT0\n[info]\n file{rec}\n[]\n",
                 vqr_status::unknownHeader},
        OpenCase{"BlankBeforeMagic", " #vqrTXT0\n[info]\n file{rec}\n[]\n",
                 vqr_status::unknownHeader}),
    testing_support::namedBy(&OpenCase::name));

TEST(Ivqr, OpeningAgainFreesTheChannels) {
  TempDir dir;
  writeFile(dir / "rec.vqr", header("rec", channel(1, 0, 0) + channel(2, 0, 0)));
  writeFile(dir / "one.vqr", header("one", channel(5, 0, 0)));
  ivqr f(dir / "rec");
  ASSERT_EQ(f.Channels(), 2);
  EXPECT_TRUE(f.open(dir / "one"));
  ASSERT_EQ(f.Channels(), 1);
  EXPECT_EQ(f.Chan(0)->Channel(), 5);
  // A failed open does not fall back on the recording that was open: its channels are gone, and
  // File() names the one that failed.
  EXPECT_FALSE(f.open(dir / "none"));
  EXPECT_EQ(f.Status(), vqr_status::headerUnreadable);
  EXPECT_EQ(f.Channels(), 0);
  writeFile(dir / "short.vqr", "#vqr");
  EXPECT_FALSE(f.open(dir / "short"));
  EXPECT_EQ(f.Status(), vqr_status::headerShort);
  EXPECT_EQ(f.File(), dir / "short");
}

TEST(Ivqr, CloseTwice) {
  TempDir dir;
  writeFile(dir / "rec.vqr", header("rec", channel(1, 0, 0)));
  ivqr f(dir / "rec");
  ASSERT_EQ(f.Status(), vqr_status::ok);
  f.close();
  f.close();
  EXPECT_EQ(f.Status(), vqr_status::closed);
  EXPECT_EQ(f.Channels(), 0);
  // After close the index 0 is out of range like any other and gives a null pointer.
  EXPECT_EQ(f.Chan(0), nullptr);
}

struct EndCase {
  const char* name;
  std::string channels;
  std::string sampling;
  long long fromStart;  // EDate() - Date(), microseconds
};

class LastInstant : public ::testing::TestWithParam<EndCase> {};

TEST_P(LastInstant, IsLengthMinusOneSamplingsAfterTheStart) {
  const EndCase& c = GetParam();
  TempDir dir;
  writeFile(dir / "rec.vqr", header("rec", c.channels, c.sampling));
  ivqr f(dir / "rec");
  ASSERT_EQ(f.Status(), vqr_status::ok);
  EXPECT_EQ(static_cast<long long>(f.EDate() - f.Date()), c.fromStart);
}

// These headers have no length in [info], so it follows from the channel that ends last, offset
// plus length: INT_MAX - 1 + 1 gives INT_MAX. With no channels the length is 0, and the last
// instant falls one sampling before the start, -10000000 microseconds at 10s.
INSTANTIATE_TEST_SUITE_P(Lengths, LastInstant,
                         ::testing::Values(EndCase{"LengthZero", "", "10s", -10000000LL},
                                           EndCase{"LengthOne", channel(1, 0, 1), "10s", 0},
                                           EndCase{"AnHour", channel(1, 0, 3600), "1s",
                                                   3599000000LL},
                                           // (length - 1) * sampling does not fit in 32 bits
                                           EndCase{"WholeGrid", channel(1, INT_MAX - 1, 1), "10s",
                                                   (INT_MAX - 1LL) * 10000000LL}),
                         testing_support::namedBy(&EndCase::name));

// Chan takes an index in header order, and lchan turns a channel number into such an index. An
// unknown number gives -1, for which Chan returns null, so the two can be chained with a single
// check.
TEST(Ivqr, ChannelsByIndexAndByNumber) {
  TempDir dir;
  writeFile(dir / "rec.vqr", header("rec", channel(4, 0, 0) + channel(7, 0, 0) + channel(4, 0, 0)));
  ivqr f(dir / "rec");
  ASSERT_EQ(f.Channels(), 3);
  EXPECT_EQ(f.Chan(-1), nullptr);
  EXPECT_EQ(f.Chan(f.Channels()), nullptr);
  ASSERT_NE(f.Chan(0), nullptr);
  EXPECT_EQ(f.Chan(0)->Channel(), 4);
  EXPECT_EQ(f.Chan(1)->Channel(), 7);
  EXPECT_EQ(f.lchan(7), 1);
  EXPECT_EQ(f.lchan(4), 2);  // the later of two channels with one number
  EXPECT_EQ(f.lchan(5), -1);
  EXPECT_EQ(f.lchan(-1), -1);
}

// DIR/rec with channel 1: u2 samples at grid 2..4 reading 0, 1 and undefined.
struct U2File {
  U2File() {
    writeFile(dir / "rec.vqr", header("rec", channel(1, 2, 3) + channel(2, 0, 0)));
    // The size is given because the data holds a zero byte, where a plain C string would end. Six
    // bytes are three u2 samples, as the header says.
    writeFile(dir / "rec.1", std::string("\xFF\x7F\x00\x80\xFF\xFF", 6));
  }
  // Members are built before the constructor's body runs, so the directory exists when the files
  // are written.
  TempDir dir;
};

TEST(IvqrRead, SamplesOfAChannel) {
  U2File data;
  ivqr f(data.dir / "rec");
  ASSERT_EQ(f.Status(), vqr_status::ok);
  // The filler -5 is neither a sample nor the undefined value, so a place that read leaves alone
  // shows up.
  std::vector<double> buffer(7, -5.0);
  EXPECT_EQ(f.read(1, 7, buffer.data(), 0), vqr_status::ok);
  // The read covers grid 0 to 6 and the samples lie at 2 to 4. Places before and after them are
  // filled with the undefined value, and so is place 4, whose stored sample is itself undefined.
  EXPECT_EQ(buffer, (std::vector<double>{U, U, 0.0, 1.0, U, U, U}));
  // A negative position continues where the last read ended.
  EXPECT_EQ(f.read(1, 3, buffer.data(), 0), vqr_status::ok);
  std::vector<double> more(2, -5.0);
  // The read before covered grid 0 to 2, so this one gives 3 and 4.
  EXPECT_EQ(f.read(1, 2, more.data(), -1), vqr_status::ok);
  EXPECT_EQ(more, (std::vector<double>{1.0, U}));
}

TEST(IvqrRead, EmptyChannelReadsUndefinedAndWarns) {
  U2File data;
  ivqr f(data.dir / "rec");
  std::vector<double> buffer(3, -5.0);
  EXPECT_EQ(f.read(2, 3, buffer.data(), 0),
            vqr_status::notOpened);  // nothing stored, nothing opened
  // Despite the warning the buffer is filled, so a caller may use it.
  EXPECT_EQ(buffer, (std::vector<double>{U, U, U}));
  EXPECT_EQ(f.read(1, 1, buffer.data(), 2), vqr_status::ok);  // a warning blocks nothing
  EXPECT_EQ(buffer[0], 0.0);
}

TEST(IvqrRead, UnknownChannelBlocksLaterReads) {
  U2File data;
  ivqr f(data.dir / "rec");
  std::vector<double> buffer(3, -5.0);
  EXPECT_EQ(f.read(9, 3, buffer.data(), 0), vqr_status::noChannel);
  EXPECT_EQ(f.Status(), vqr_status::noChannel);
  // Channel 1 exists, but the earlier error is returned before anything is read, and the buffer
  // keeps its filler.
  EXPECT_EQ(f.read(1, 3, buffer.data(), 0), vqr_status::noChannel);
  EXPECT_EQ(buffer, (std::vector<double>(3, -5.0)));
  // Opening again clears the error.
  EXPECT_TRUE(f.open(data.dir / "rec"));
  EXPECT_EQ(f.read(1, 3, buffer.data(), 2), vqr_status::ok);
}

TEST(IvqrRead, ChannelErrorBlocksLaterReads) {
  U2File data;
  // One byte where three u2 samples need six.
  writeFile(data.dir / "rec.1", "\xFF");  // shorter than the header says
  ivqr f(data.dir / "rec");
  std::vector<double> buffer(3, -5.0);
  EXPECT_EQ(f.read(1, 3, buffer.data(), 2), vqr_status::readFailed);
  // Channel 2 by itself would give only the warning notOpened; the error left by channel 1 comes
  // first.
  EXPECT_EQ(f.read(2, 3, buffer.data(), 0), vqr_status::readFailed);
}

TEST(IvqrRead, NothingWhileTheHeaderIsBad) {
  TempDir dir;
  writeFile(dir / "rec.vqr", header("rec", channel(1, 0, 0) + "[channel]\n code{f8}\n"));
  ivqr f(dir / "rec");
  ASSERT_EQ(f.Status(), vqr_status::headerInvalid);
  // The channel parsed before the bad code stays listed, so a count above zero does not mean that
  // the header was good.
  ASSERT_EQ(f.Channels(), 1);
  std::vector<double> buffer(2, -5.0);
  EXPECT_EQ(f.read(1, 2, buffer.data(), 0), vqr_status::headerInvalid);
  EXPECT_EQ(buffer, (std::vector<double>(2, -5.0)));
  ivqr closed;
  EXPECT_EQ(closed.read(1, 2, buffer.data(), 0), vqr_status::closed);
}

TEST(IvqrCopy, TakesTheDescriptionAndEmptyChannels) {
  TempDir dir;
  writeFile(dir / "rec.vqr",
            header("rec", " site{S}\n comment*{ c }\n version{7}\n" + channel(3, 5, 10) +
                              "[channel] channel{8} code{f4} name{N} unit{V} scale{2}\n"));
  ivqr source(dir / "rec");
  ASSERT_EQ(source.Status(), vqr_status::ok);

  ivqr copy;
  // The last argument says whether the channels are taken over too, as empty ones, or only the
  // description.
  copy.init(dir / "new", source, true);
  EXPECT_EQ(copy.Status(), vqr_status::ok);
  EXPECT_EQ(copy.File(), dir / "new");
  // The source's 5 + 10 is kept, although the copied channels hold no samples and start at offset
  // 0.
  EXPECT_EQ(copy.Length(), 15);
  EXPECT_EQ(copy.Version(), 7);
  EXPECT_EQ(copy.Site(), "S");
  EXPECT_EQ(copy.Comment(), " c ");
  EXPECT_EQ(copy.Date(), source.Date());
  EXPECT_EQ(static_cast<long long>(copy.Sampling()), 1000000LL);
  ASSERT_EQ(copy.Channels(), 2);
  EXPECT_EQ(copy.Chan(0)->Channel(), 3);
  EXPECT_EQ(copy.Chan(0)->Offset(), 0);
  EXPECT_EQ(copy.Chan(0)->Samples(), 0);
  // The sample file is named after the new recording and the channel number, so writing to the
  // copy does not touch the source's files.
  EXPECT_EQ(copy.Chan(0)->File(), dir / "new.3");
  EXPECT_EQ(copy.Chan(1)->Name(), "N");
  EXPECT_EQ(copy.Chan(1)->Scale(), 2.0);
  EXPECT_EQ(copy.Chan(1)->Code(), 3);
  EXPECT_EQ(source.Channels(), 2);  // the source keeps its own channels

  ivqr bare;
  bare.init(dir / "bare", source, false);
  EXPECT_EQ(bare.Status(), vqr_status::ok);
  EXPECT_EQ(bare.Channels(), 0);
  EXPECT_EQ(bare.Site(), "S");
}

// A header name that is no regular file (a FIFO nobody writes, a directory, a device) is
// unreadable, for reading and for update alike, and opening it never waits. Were the open
// to wait on the FIFO, a writer opened after a generous timeout releases it and the test
// fails.
struct NotRegular {
  const char* name;
  // A plain function pointer, which the lambdas below convert to because they capture nothing. An
  // ASSERT in one of them returns from the lambda alone, not from the test.
  void (*make)(const std::string& path);
};

class NotRegularHeader : public ::testing::TestWithParam<NotRegular> {};

TEST_P(NotRegularHeader, UnreadableAtOnce) {
  TempDir dir;
  const std::string path = dir / "rec.vqr";
  GetParam().make(path);
  for (const bool update : {false, true}) {
    // std::launch::async gives the open a thread of its own. A deferred call would never become
    // ready in wait_for.
    auto opening = std::async(std::launch::async, [&] {
      if (!update) return ivqr(path).Status();
      vqr f;
      f.open(path);
      return f.Status();
    });
    if (opening.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      // With O_NONBLOCK this open cannot hang in its turn: if no reader waits on the FIFO it
      // fails, hence the test of writer before the close. Without a release the test could not
      // end, since the future's destructor waits for the thread.
      const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
      ADD_FAILURE() << "the open waited" << (update ? " for update" : "");
      opening.wait();
      if (writer >= 0) ::close(writer);
    }
    EXPECT_EQ(opening.get(), vqr_status::headerUnreadable) << (update ? "update" : "read");
  }
}

// The device is reached through a symlink, so the kind that counts is that of the link's target.
INSTANTIATE_TEST_SUITE_P(
    Kinds, NotRegularHeader,
    ::testing::Values(
        NotRegular{"Fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        NotRegular{"Directory",
                   [](const std::string& p) { ASSERT_EQ(::mkdir(p.c_str(), 0700), 0); }},
        NotRegular{"NullDevice",
                   [](const std::string& p) { ASSERT_EQ(::symlink("/dev/null", p.c_str()), 0); }}),
    testing_support::namedBy(&NotRegular::name));

}  // namespace
