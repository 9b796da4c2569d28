// A channel on the time grid: constructors, opening, reads and writes across the stored
// stretch, rewrites with gaps, emptying, and the statuses of their failures.
#include "datafile/chan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "chan_fixture.h"
#include "support/case_names.h"
#include "support/test_support.h"

namespace {

using testing_support::case_printing::operator<<;

using chan_fixture::undefined;
using testing_support::fileExists;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

// The u2 bit pattern of an undefined sample. Rewrites that start past the last sample must fill
// the gap with it, so the gap cases below expect it in the file. u2Of cannot stand in for it,
// because it only shifts ordinary values.
constexpr std::uint32_t marker2 = 0xFFFF;

// u2 with gain 1 stores value + 32767: the raw samples of a file, for comparing.
std::vector<std::uint32_t> rawU2(const std::string& bytes) {
  std::vector<std::uint32_t> raw;
  // Each pair is low byte first: the bytes 01 80 give 0x8001 = 32769, which is the value 2. The
  // casts to unsigned char stop a byte of 0x80 or more from being sign-extended over the upper
  // bits. Testing i + 1 leaves out a last odd byte and keeps an empty file from underflowing the
  // size.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    raw.push_back(std::uint32_t{static_cast<unsigned char>(bytes[i])} |
                  std::uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8);
  return raw;
}
// The cast truncates, so this fits whole values from -32767, stored as 0, up to 32767, stored as
// 65534. One more, 32768, would give 65535 and look like marker2.
std::uint32_t u2Of(double v) { return static_cast<std::uint32_t>(v + 32767); }
std::vector<std::uint32_t> u2File(const std::vector<double>& values) {
  std::vector<std::uint32_t> raw;
  for (double v : values) raw.push_back(u2Of(v));
  return raw;
}

// Every test gets its own scratch directory. base is the path handed to the constructor and
// samples the file that channel 1 derives from it, so a test using another channel number must
// build its own path. dir has to stay declared first, since the other two are initialised from it.
class Chan : public ::testing::Test {
 protected:
  TempDir dir;
  std::string base = dir / "rec";
  std::string samples = dir / "rec.1";
};

// The constructor only records the description; the file appears with the first open. Length() is
// an end position on the time grid, so with offset 7 and no samples it is already 7, while
// Samples() is 0.
TEST_F(Chan, NewChannelIsDescribedButNotOpened) {
  chan c(dir / "out", 3, vqr_code::f4, 7, vqr_mode::create);
  EXPECT_EQ(c.Status(), vqr_status::notOpened);
  EXPECT_EQ(c.File(), dir / "out.3");
  EXPECT_EQ(c.Channel(), 3);
  EXPECT_EQ(c.Code(), vqr_code::f4);
  EXPECT_EQ(c.Offset(), 7);
  EXPECT_EQ(c.Length(), 7);  // offset + length
  EXPECT_EQ(c.Samples(), 0);
  EXPECT_EQ(c.Scale(), 1.0);
  EXPECT_EQ(c.Sensitivity(), 1.0);
  EXPECT_FALSE(fileExists(dir / "out.3"));
}

// The source has offset 10 and two samples, so the zeros expected of the copy show that neither is
// carried over.
TEST_F(Chan, DescriptionCopyTakesTheDescriptionButNoSamples) {
  chan source(base, 4, vqr_code::u3, 10, vqr_mode::create);
  source.Name("X").Unit("V").Comment("two\nlines").Scale(2).Sensitivity(3).Base(4);
  source.Rotation(5).Delay(DT::time(6));
  const double v[] = {1, 2};
  ASSERT_EQ(source.write(2, v), vqr_status::ok);

  // -1 takes the source's number 4, while 0 is a number of its own and must not be treated as
  // unset.
  for (int number : {-1, 0, 9}) {
    chan copy(dir / "copy", source, vqr_mode::create, number);
    const int expected = number >= 0 ? number : 4;
    EXPECT_EQ(copy.Channel(), expected);
    EXPECT_EQ(copy.File(), dir / "copy." + std::to_string(expected));
    EXPECT_EQ(copy.Status(), vqr_status::notOpened);
    EXPECT_EQ(copy.Code(), vqr_code::u3);
    EXPECT_EQ(copy.Offset(), 0);
    EXPECT_EQ(copy.Length(), 0);
    EXPECT_EQ(copy.Name(), "X");
    EXPECT_EQ(copy.Unit(), "V");
    EXPECT_EQ(copy.Comment(), "two\nlines");
    EXPECT_EQ(copy.Scale(), 2);
    EXPECT_EQ(copy.Sensitivity(), 3);
    EXPECT_EQ(copy.Base(), 4);
    EXPECT_EQ(copy.Rotation(), 5);
    EXPECT_EQ(static_cast<long long>(copy.Delay()), 6);
  }
}

// After init the number and the code are both -1, not 0, because 0 is a valid channel number and a
// valid index into the code tables.
TEST_F(Chan, InitResetsTheDescription) {
  chan c(base, 1, vqr_code::u4, 5, vqr_mode::create);
  c.Name("X").Scale(2);
  c.init();
  EXPECT_EQ(c.Status(), vqr_status::reset);
  EXPECT_EQ(c.Channel(), -1);
  EXPECT_EQ(c.Code(), -1);
  EXPECT_EQ(c.Length(), 0);
  EXPECT_EQ(c.Name(), "");
  EXPECT_EQ(c.File(), "");
  EXPECT_EQ(c.Scale(), 1.0);
}

// The second open is an error that replaces the good status, and from then on write and open
// return it without doing their work. Only errase is shown to bring such a channel back, in
// EraseEmptiesTheFileAndClearsAnError.
TEST_F(Chan, OpenOnlyFromTheDescribedState) {
  chan c(base, 1, vqr_code::u2, 0, vqr_mode::create);
  EXPECT_EQ(c.open(), vqr_status::ok);
  EXPECT_TRUE(fileExists(samples));
  EXPECT_EQ(c.open(), vqr_status::openedTwice);
  const double v = 1;
  EXPECT_EQ(c.write(1, &v), vqr_status::openedTwice);  // sticky
  EXPECT_EQ(c.open(), vqr_status::openedTwice);
}

// Read mode must not create what it cannot find, so the file is still missing after the failure.
TEST_F(Chan, OpenInReadModeNeedsTheFile) {
  chan c(base, 1, vqr_code::u2, 0, vqr_mode::read);
  EXPECT_EQ(c.open(), vqr_status::sampleFileUnopened);
  EXPECT_FALSE(fileExists(samples));
}

TEST_F(Chan, UpdateCreatesAMissingFile) {
  chan c(base, 1, vqr_code::u2, 0, vqr_mode::update);
  const double v[] = {1, 2};
  EXPECT_EQ(c.write(2, v), vqr_status::ok);
  EXPECT_EQ(rawU2(readFile(samples)), u2File({1, 2}));
}

// A channel built by this constructor starts with no samples even if its file has some. The two
// values therefore go to the start of the file and Length() is 2, but update mode opens without
// truncating, so the three older samples stay behind them.
TEST_F(Chan, UpdateKeepsTheTailOfALongerFile) {
  writeFile(samples, chan_fixture::stored(u2File({1, 2, 3, 4, 5}), 2));
  chan c(base, 1, vqr_code::u2, 0, vqr_mode::update);
  const double v[] = {8, 9};
  EXPECT_EQ(c.write(2, v), vqr_status::ok);
  EXPECT_EQ(c.Length(), 2);
  EXPECT_EQ(rawU2(readFile(samples)), u2File({8, 9, 3, 4, 5}));
}

// Same start as the update test above, but create mode empties the file on opening, so one sample
// is all that is left.
TEST_F(Chan, CreateTruncatesAnExistingFile) {
  writeFile(samples, chan_fixture::stored(u2File({1, 2, 3, 4, 5}), 2));
  chan c(base, 1, vqr_code::u2, 0, vqr_mode::create);
  const double v = 8;
  EXPECT_EQ(c.write(1, &v), vqr_status::ok);
  EXPECT_EQ(rawU2(readFile(samples)), u2File({8}));
}

// A channel with offset 10 holding 1 to 5: grid positions 10 to 14.
class StoredStretch : public Chan {
 protected:
  // The header description gives the channel its five samples without opening the file. Tests can
  // therefore replace or delete the file after SetUp and before the first read, and the channel
  // meets the changed state when it opens.
  void SetUp() override {
    writeFile(samples, chan_fixture::stored(u2File({1, 2, 3, 4, 5}), 2));
    chan_fixture::description d;
    d.offset = 10;
    d.length = 5;
    c = chan_fixture::described(d, dir.path() + "/", vqr_mode::read);
    ASSERT_EQ(c->Status(), vqr_status::notOpened);
  }
  std::vector<double> read(int n, int pos) {
    // No sample here is -1, so an element that still holds -1 after the read was not touched. That
    // tells it apart from one filled with undefined.
    std::vector<double> buffer(static_cast<std::size_t>(n), -1.0);
    status = c->read(n, buffer.data(), pos);
    return buffer;
  }
  std::unique_ptr<chan> c;
  int status = 0;
};

// Ten values from 8 cover positions 8 to 17: two before the stretch, the five samples at 10 to 14,
// and three after it.
TEST_F(StoredStretch, ReadsUndefinedBeforeAndAfter) {
  const double U = undefined;
  EXPECT_EQ(read(10, 8), (std::vector<double>{U, U, 1, 2, 3, 4, 5, U, U, U}));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read(2, -1), (std::vector<double>{U, U}));  // continues at 18
}

// The position moves on by the full count asked for, also outside the stretch. Reading 3 from 0
// leaves it at 3, so the next 8 values cover 3 to 10 and only the last one meets a sample, the 1
// at position 10.
TEST_F(StoredStretch, NegativePositionContinuesWhereTheLastReadEnded) {
  const double U = undefined;
  EXPECT_EQ(read(2, 11), (std::vector<double>{2, 3}));
  EXPECT_EQ(read(2, -1), (std::vector<double>{4, 5}));
  EXPECT_EQ(read(2, -1), (std::vector<double>{U, U}));
  EXPECT_EQ(read(3, 0), (std::vector<double>{U, U, U}));
  EXPECT_EQ(read(8, -1), (std::vector<double>{U, U, U, U, U, U, U, 1}));
}

TEST_F(StoredStretch, FirstReadWithNegativePositionStartsAtZero) {
  std::vector<double> expected(10, undefined);
  expected.push_back(1);
  EXPECT_EQ(read(11, -1), expected);
}

// The file has three of the five samples described. The read fails as a whole instead of passing
// the missing two off as undefined.
TEST_F(StoredStretch, ShortFileFailsTheReadAndStaysFailed) {
  writeFile(samples, chan_fixture::stored(u2File({1, 2, 3}), 2));
  read(5, 10);
  EXPECT_EQ(status, 12);
  // Sticky: nothing is read, the buffer is not touched.
  EXPECT_EQ(read(2, 0), (std::vector<double>{-1, -1}));
  EXPECT_EQ(status, 12);
}

// The read covers 8 to 15. Positions outside the stretch are filled with undefined although the
// file cannot be opened, and the five inside keep their -1. The second read finds the channel
// already failed and fills nothing, not even positions 0 and 1, which lie before the stretch.
TEST_F(StoredStretch, MissingFileLeavesTheStretchUntouched) {
  ASSERT_EQ(::unlink(samples.c_str()), 0);
  const double U = undefined;
  EXPECT_EQ(read(8, 8), (std::vector<double>{U, U, -1, -1, -1, -1, -1, U}));
  EXPECT_EQ(status, 9);
  EXPECT_EQ(read(2, 0), (std::vector<double>{-1, -1}));
  EXPECT_EQ(status, 9);
}

// Positions 0 to 2 need no sample, yet the missing file is reported. A channel with a described
// length opens its file on any such read, unlike the empty channel in the next test.
TEST_F(StoredStretch, ReadsOutsideTheStretchStillOpenTheFile) {
  ASSERT_EQ(::unlink(samples.c_str()), 0);
  read(3, 0);
  EXPECT_EQ(status, 9);
}

// With no samples there is nothing to fetch, so the buffer is filled with undefined and the status
// stays notOpened. That status is not a failure here. In create mode the read must not create the
// file either.
TEST_F(Chan, EmptyChannelReadsUndefinedWithoutOpening) {
  for (int mode : {vqr_mode::read, vqr_mode::create}) {
    chan c(base, 1, vqr_code::u2, 2, mode);
    std::vector<double> buffer(5, -1.0);
    EXPECT_EQ(c.read(5, buffer.data(), 0), vqr_status::notOpened);
    EXPECT_EQ(buffer, std::vector<double>(5, undefined));
    EXPECT_FALSE(fileExists(samples));
  }
}

// The channel goes from writing to reading on the same open file, so the samples just written must
// be visible to the read. Five values from 2 cover 2 to 6, with the stretch at 3 to 5.
TEST_F(Chan, ReadsBackWhatItWrote) {
  chan c(base, 1, vqr_code::u2, 3, vqr_mode::create);
  const double v[] = {1, 2, 3};
  ASSERT_EQ(c.write(3, v), vqr_status::ok);
  std::vector<double> buffer(5);
  EXPECT_EQ(c.read(5, buffer.data(), 2), vqr_status::ok);
  EXPECT_EQ(buffer, (std::vector<double>{undefined, 1, 2, 3, undefined}));
}

// The offset counts in Length() but takes no room in the file: 5 + 2 + 3 gives the end 10, while
// the file holds only the five samples.
TEST_F(Chan, WriteAppendsAfterTheLastSample) {
  chan c(base, 1, vqr_code::u2, 5, vqr_mode::create);
  const double v[] = {1, 2, 3};
  EXPECT_EQ(c.write(0, v), vqr_status::notOpened);  // nothing to do: not even opened
  EXPECT_FALSE(fileExists(samples));
  EXPECT_EQ(c.write(2, v), vqr_status::ok);
  EXPECT_EQ(c.write(3, v), vqr_status::ok);
  EXPECT_EQ(c.Length(), 10);
  EXPECT_EQ(c.Samples(), 5);
  EXPECT_EQ(rawU2(readFile(samples)), u2File({1, 2, 1, 2, 3}));
}

// Rewrites on a u2 channel with gain 1, after an optional append.
struct RewriteCase {
  const char* label;
  int offset;
  std::vector<double> before;  // appended first, if any
  std::vector<double> values;
  // A grid position like those of read, not an index into the file: with offset 10, position 11 is
  // the second sample.
  int pos;
  // Expected both as the result of rewrite and from Status() afterwards. valuesDropped is a
  // warning: the values at or after the offset are still stored.
  int status;
  // False only where no value reaches the offset and no earlier write has opened the file.
  bool fileMade;
  std::vector<std::uint32_t> file;  // raw samples
  int end;                          // Length(): offset + length
};

class Rewrite : public ::testing::TestWithParam<RewriteCase> {};

// Takes a by value, so appending to it does not change the caller's vector.
std::vector<std::uint32_t> cat(std::vector<std::uint32_t> a, const std::vector<std::uint32_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_P(Rewrite, StoresTheValuesInPlace) {
  const RewriteCase& p = GetParam();
  TempDir dir;
  chan c(dir / "rec", 1, vqr_code::u2, p.offset, vqr_mode::create);
  if (!p.before.empty()) {
    ASSERT_EQ(c.write(int(p.before.size()), p.before.data()), vqr_status::ok);
  }
  EXPECT_EQ(c.rewrite(int(p.values.size()), p.values.data(), p.pos), p.status);
  EXPECT_EQ(c.Status(), p.status);
  ASSERT_EQ(fileExists(dir / "rec.1"), p.fileMade);
  // Where no file was made, this relies on readFile giving no bytes, which matches the empty list
  // in the case.
  EXPECT_EQ(rawU2(readFile(dir / "rec.1")), p.file);
  EXPECT_EQ(c.Length(), p.end);
}

// Values before the offset are dropped and the rest keep their positions: five values at 8 with
// offset 10 cover 8 to 12, so 3, 4 and 5 are stored and the end is 13. A start past the end is
// bridged with markers: with samples at 10 and 11, a value for 15 needs three markers for 12 to 14
// and moves the end to 16. Two values at 3 with offset 10 are dropped entirely, which is a warning
// on an open channel but leaves an unopened one unopened.
INSTANTIATE_TEST_SUITE_P(
    Positions, Rewrite,
    ::testing::Values(
        RewriteCase{
            "all_before_offset_unopened", 10, {}, {1, 2}, 3, vqr_status::notOpened, false, {}, 10},
        RewriteCase{"all_before_offset_open",
                    10,
                    {7},
                    {1, 2},
                    3,
                    vqr_status::valuesDropped,
                    true,
                    u2File({7}),
                    11},
        RewriteCase{"drops_values_before_offset",
                    10,
                    {},
                    {1, 2, 3, 4, 5},
                    8,
                    vqr_status::valuesDropped,
                    true,
                    u2File({3, 4, 5}),
                    13},
        RewriteCase{"gap_from_empty",
                    0,
                    {},
                    {9},
                    100,
                    vqr_status::ok,
                    true,
                    cat(std::vector<std::uint32_t>(100, marker2), u2File({9})),
                    101},
        RewriteCase{"gap_after_end",
                    10,
                    {1, 2},
                    {9},
                    15,
                    vqr_status::ok,
                    true,
                    cat(u2File({1, 2}), {marker2, marker2, marker2, u2Of(9)}),
                    16},
        RewriteCase{"gap_of_one",
                    10,
                    {1},
                    {9},
                    12,
                    vqr_status::ok,
                    true,
                    cat(u2File({1}), {marker2, u2Of(9)}),
                    13},
        RewriteCase{"inside_keeps_length",
                    10,
                    {1, 2, 3, 4, 5},
                    {8, 9},
                    11,
                    vqr_status::ok,
                    true,
                    u2File({1, 8, 9, 4, 5}),
                    15},
        RewriteCase{"across_the_end",
                    10,
                    {1, 2, 3},
                    {8, 9},
                    12,
                    vqr_status::ok,
                    true,
                    u2File({1, 2, 8, 9}),
                    14},
        RewriteCase{"at_offset", 10, {}, {4, 5}, 10, vqr_status::ok, true, u2File({4, 5}), 12}),
    testing_support::namedBy(&RewriteCase::label));

// Unlike an error, the warning does not block the next call. The first rewrite drops the 1 at
// position 9 and stores 2 and 3 at 10 and 11; the second appends at 12 and sets the status back to
// ok.
TEST_F(Chan, RewriteAfterAWarningClearsIt) {
  chan c(base, 1, vqr_code::u2, 10, vqr_mode::create);
  const double v[] = {1, 2, 3};
  ASSERT_EQ(c.rewrite(3, v, 9), vqr_status::valuesDropped);
  EXPECT_EQ(c.rewrite(1, v, 12), vqr_status::ok);
  EXPECT_EQ(rawU2(readFile(samples)), u2File({2, 3, 1}));
}

// Codes without a stored form: the file is opened, every sample access fails with 11.
class NoStoredForm : public ::testing::TestWithParam<int> {};

// The code is refused only after the file has been opened, so create mode leaves an empty file
// behind. The length must stay 0, or later reads would look for samples that were never stored.
TEST_P(NoStoredForm, FailsEverySampleAccess) {
  TempDir dir;
  chan c(dir / "rec", 1, GetParam(), 0, vqr_mode::create);
  const double v[] = {1, 2};
  EXPECT_EQ(c.write(2, v), vqr_status::noStoredForm);
  EXPECT_TRUE(fileExists(dir / "rec.1"));
  EXPECT_EQ(c.Length(), 0);
  double buffer[2] = {-1, -1};
  EXPECT_EQ(c.read(2, buffer, 0), vqr_status::noStoredForm);
  EXPECT_EQ(c.rewrite(2, v, 0), vqr_status::noStoredForm);
  EXPECT_EQ(c.Status(), vqr_status::noStoredForm);
}

// Uses a fresh channel, because the failure in the test above sticks. Position 5 would need a gap
// of five markers first; the empty file shows that no part of the gap is written before the code
// is refused.
TEST_P(NoStoredForm, RewriteFailsAndKeepsTheLength) {
  TempDir dir;
  chan c(dir / "rec", 1, GetParam(), 0, vqr_mode::create);
  const double v[] = {1, 2};
  EXPECT_EQ(c.rewrite(2, v, 5), vqr_status::noStoredForm);
  EXPECT_TRUE(fileExists(dir / "rec.1"));
  EXPECT_EQ(readFile(dir / "rec.1"), "");
  EXPECT_EQ(c.Length(), 0);
}

// txt is a named code without a sample size, -1 is the code a channel has after init, and 5 lies
// past the named codes.
INSTANTIATE_TEST_SUITE_P(Codes, NoStoredForm, ::testing::Values(vqr_code::txt, -1, 5));

// The stretch is 4 to 5, so the first read, 0 to 3, needs no conversion and succeeds. The second
// one reaches the samples and fails. The third covers only 0 and 1, but gets 11 as well because
// the failure sticks.
TEST_F(Chan, TextChannelReadsFailOnlyInsideTheStretch) {
  writeFile(samples, "abcd");
  chan_fixture::description d;
  d.code = "txt";
  d.offset = 4;
  d.length = 2;
  auto c = chan_fixture::described(d, dir.path() + "/", vqr_mode::read);
  ASSERT_EQ(c->Status(), vqr_status::notOpened);
  double buffer[4];
  EXPECT_EQ(c->read(4, buffer, 0), 0);  // opened, stretch not reached
  EXPECT_EQ(c->read(2, buffer, 4), 11);
  EXPECT_EQ(c->read(2, buffer, 0), 11);
}

// Files that cannot be written, made in ways that hold even for root.
struct WriteFailure {
  const char* label;
  const char* base;  // below the scratch directory
  // Runs before the channel is constructed, so the obstacle is in place when the file is first
  // opened.
  std::function<void(const TempDir&)> setup;
  int mode;
  int status;  // of write and of rewrite alike
};

// Each failure is combined with both values of the flag: true appends with write, false goes
// through rewrite.
class FailingWrite : public ::testing::TestWithParam<std::tuple<WriteFailure, bool>> {};

TEST_P(FailingWrite, FailsKeepsTheLengthAndStaysFailed) {
  const WriteFailure& p = std::get<0>(GetParam());
  const bool append = std::get<1>(GetParam());
  TempDir dir;
  p.setup(dir);
  chan c(dir / p.base, 1, vqr_code::u2, 3, p.mode);
  // Large enough to pass any stream buffer, and small ones alike.
  for (int n : {1, 100000}) {
    std::vector<double> v(static_cast<std::size_t>(n), 1.0);
    // The channel is empty with offset 3, so a rewrite at 5 has to start with a gap of two
    // markers. A failure there must leave the length alone just as one in the values does.
    const int status = append ? c.write(n, v.data()) : c.rewrite(n, v.data(), 5);
    EXPECT_EQ(status, p.status) << n;
    EXPECT_EQ(c.Length(), 3) << n;
  }
  double buffer = -1;
  // A healthy empty channel would fill the buffer with undefined here. The untouched -1 shows that
  // the earlier failure is returned before anything is filled.
  EXPECT_EQ(c.read(1, &buffer, 3), p.status);
  EXPECT_EQ(buffer, -1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, FailingWrite,
    ::testing::Combine(
        ::testing::Values(
            WriteFailure{
                "directory_in_the_way", "rec",
                [](const TempDir& d) { ASSERT_EQ(::mkdir((d / "rec.1").c_str(), 0755), 0); },
                vqr_mode::create, vqr_status::sampleFileUnopened},
            WriteFailure{
                "directory_in_the_way_update", "rec",
                [](const TempDir& d) { ASSERT_EQ(::mkdir((d / "rec.1").c_str(), 0755), 0); },
                vqr_mode::update, vqr_status::sampleFileUnopened},
            WriteFailure{"missing_directory", "missing/rec", [](const TempDir&) {},
                         vqr_mode::create, vqr_status::sampleFileUnopened},
            WriteFailure{"device_full", "rec",
                         [](const TempDir& d) {
                           // /dev/full can be opened, but writes to it fail with ENOSPC, so the
                           // expected status is writeFailed and not sampleFileUnopened. For a
                           // single sample this shows only if the data is pushed out to the device
                           // before the call returns.
                           ASSERT_EQ(::symlink("/dev/full", (d / "rec.1").c_str()), 0);
                         },
                         vqr_mode::create, vqr_status::writeFailed},
            WriteFailure{"opened_for_reading", "rec",
                         [](const TempDir& d) { writeFile(d / "rec.1", std::string(20, 'x')); },
                         vqr_mode::read, vqr_status::writeFailed}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<WriteFailure, bool>>& info) {
      // The suffix keeps the names distinct, as GoogleTest requires, since each label occurs
      // twice: device_full_write and device_full_rewrite.
      return std::string(std::get<0>(info.param).label) +
             (std::get<1>(info.param) ? "_write" : "_rewrite");
    });

// The refusal comes before any change: the length stays 4 + 2 = 6, although the call asked for a
// new offset of 0.
TEST_F(Chan, EraseInReadModeChangesNothing) {
  writeFile(samples, chan_fixture::stored(u2File({1, 2}), 2));
  chan_fixture::description d;
  d.offset = 4;
  d.length = 2;
  auto c = chan_fixture::described(d, dir.path() + "/", vqr_mode::read);
  EXPECT_EQ(c->errase(0), 25);
  EXPECT_EQ(c->Length(), 6);
  EXPECT_EQ(rawU2(readFile(samples)), u2File({1, 2}));
}

TEST_F(Chan, EraseEmptiesTheFileAndClearsAnError) {
  for (int mode : {vqr_mode::update, vqr_mode::create}) {
    chan c(base, 1, vqr_code::u2, 4, mode);
    const double v[] = {1, 2};
    ASSERT_EQ(c.write(2, v), vqr_status::ok);
    // Puts the channel into a sticky error on purpose, so that the following errase has something
    // to clear.
    ASSERT_EQ(c.open(), vqr_status::openedTwice);
    // The argument becomes the new offset. With no samples left the end is 20, and the next value
    // is stored at the start of the file and moves the end to 21.
    EXPECT_EQ(c.errase(20), vqr_status::ok);
    EXPECT_EQ(c.Length(), 20);
    EXPECT_EQ(readFile(samples), "");
    EXPECT_EQ(c.write(1, v), vqr_status::ok);
    EXPECT_EQ(c.Length(), 21);
    EXPECT_EQ(rawU2(readFile(samples)), u2File({1}));
  }
}

// The old content is written after the channel is constructed and the channel never opens it, so
// errase itself has to empty the file.
TEST_F(Chan, EraseCreatesTheFileEvenIfNeverOpened) {
  chan c(base, 1, vqr_code::u2, 4, vqr_mode::update);
  writeFile(samples, "old samples");
  EXPECT_EQ(c.errase(0), vqr_status::ok);
  EXPECT_EQ(readFile(samples), "");
}

// A directory under the sample file's name cannot be opened for writing, whatever the user's
// rights. The failed errase leaves the channel in error, and the write that follows reports the
// same status.
TEST_F(Chan, EraseFailsWhenTheFileCannotBeCreated) {
  ASSERT_EQ(::mkdir(samples.c_str(), 0755), 0);
  chan c(base, 1, vqr_code::u2, 4, vqr_mode::create);
  EXPECT_EQ(c.errase(0), vqr_status::sampleFileUnopened);
  const double v = 1;
  EXPECT_EQ(c.write(1, &v), vqr_status::sampleFileUnopened);
}

// Large blocks cross the conversion buffers: every sample must land where it belongs.
class BlockIO : public ::testing::TestWithParam<int> {};

TEST_P(BlockIO, LargeBlocksRoundTrip) {
  const int code = GetParam();
  const int n = 300001;  // several conversion buffers of every code, and a ragged end
  std::vector<double> v(n);
  // The whole numbers from -10000 to 10000 fit every tested code exactly at gain 1, so the values
  // read back can be compared for equality. An undefined value in every seventh place puts markers
  // at changing places in the conversion buffers.
  for (std::size_t i = 0; i < v.size(); ++i)
    v[i] = i % 7 == 3 ? undefined : static_cast<double>(i % 20001) - 10000;
  TempDir dir;
  chan c(dir / "rec", 1, code, 100, vqr_mode::create);
  // The split, 100000 and then 200001 values, makes the second write continue in the middle of the
  // file.
  ASSERT_EQ(c.write(n / 3, v.data()), vqr_status::ok);
  ASSERT_EQ(c.write(n - n / 3, v.data() + n / 3), vqr_status::ok);
  EXPECT_EQ(readFile(dir / "rec.1").size(), std::size_t(n) * std::size_t(chan::lSize[code]));

  // Reads 100 positions beyond the stretch on both sides: samples lie at 100 to 300100, so the
  // first and the last hundred values must be undefined.
  std::vector<double> back(n + 200, -1.0);
  ASSERT_EQ(c.read(n + 200, back.data(), 0), vqr_status::ok);
  EXPECT_EQ(std::vector<double>(back.begin(), back.begin() + 100),
            std::vector<double>(100, undefined));
  EXPECT_EQ(std::vector<double>(back.begin() + 100, back.begin() + 100 + n), v);
  EXPECT_EQ(std::vector<double>(back.begin() + 100 + n, back.end()),
            std::vector<double>(100, undefined));

  // Rewriting a block inside the stretch, then reading it in pieces.
  std::vector<double> w(100000, 42.0);
  // Covers positions 150000 to 249999, wholly inside the stretch, so the samples on both sides
  // must survive.
  ASSERT_EQ(c.rewrite(int(w.size()), w.data(), 150000), vqr_status::ok);
  std::vector<double> piece(50000);
  ASSERT_EQ(c.read(50000, piece.data(), 150000), vqr_status::ok);
  EXPECT_EQ(piece, std::vector<double>(50000, 42.0));
  ASSERT_EQ(c.read(50000, piece.data(), -1), vqr_status::ok);
  EXPECT_EQ(piece, std::vector<double>(50000, 42.0));
  ASSERT_EQ(c.read(1, piece.data(), -1), vqr_status::ok);
  // The two pieces end at position 250000, the first one after the rewritten block. Less the
  // offset of 100 that is index 249900, whose original value is -112, so neither the rewrite nor
  // the running position is off by one.
  EXPECT_EQ(piece[0], v[250000 - 100]);
}

INSTANTIATE_TEST_SUITE_P(Codes, BlockIO,
                         ::testing::Values(vqr_code::u2, vqr_code::u3, vqr_code::u4, vqr_code::f4),
                         [](const ::testing::TestParamInfo<int>& info) {
                           // A code is also an index into chan::cod, so the tests are named after
                           // the codes' texts, such as u2.
                           return std::string(chan::cod[info.param]);
                         });

}  // namespace
