// A channel whose sample file is closed when it is done and opened again on its next use,
// and samples written in their stored form.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "chan_fixture.h"
#include "datafile/chan.h"
#include "support/test_support.h"

namespace {

using chan_fixture::undefined;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

using vqr_code::f4;
using vqr_code::txt;
using vqr_code::u2;
using vqr_code::u3;
using vqr_code::u4;
constexpr int readMode = vqr_mode::read, updateMode = vqr_mode::update,
              createMode = vqr_mode::create;

const std::vector<double> first = {1, 2, 3};
const std::vector<double> second = {4, undefined, 6};

std::vector<double> readBack(chan& c, int n, int pos) {
  std::vector<double> values(static_cast<std::size_t>(n), -1.0);
  EXPECT_EQ(c.read(n, values.data(), pos), vqr_status::ok);
  return values;
}

class ClosedFile : public ::testing::TestWithParam<int> {};

// Closing between writes loses nothing: the created file is not emptied when it is
// opened again, and appends, rewrites and reads go on where they were.
TEST_P(ClosedFile, ReopensWithoutEmptying) {
  TempDir dir;
  chan c(dir / "rec", 1, f4, 0, GetParam());
  ASSERT_EQ(c.write(3, first.data()), vqr_status::ok);
  EXPECT_EQ(c.closeFile(), 0);
  ASSERT_EQ(c.write(3, second.data()), vqr_status::ok);
  EXPECT_EQ(c.closeFile(), 0);
  const double seven = 7;
  ASSERT_EQ(c.rewrite(1, &seven, 8), vqr_status::ok);  // a gap of undefined samples first
  EXPECT_EQ(c.closeFile(), 0);
  EXPECT_EQ(c.Length(), 9);
  EXPECT_EQ(readBack(c, 9, 0),
            (std::vector<double>{1, 2, 3, 4, undefined, 6, undefined, undefined, 7}));
  EXPECT_EQ(c.closeFile(), 0);
  EXPECT_EQ(readBack(c, 2, 4), (std::vector<double>{undefined, 6}));
}

INSTANTIATE_TEST_SUITE_P(Modes, ClosedFile, ::testing::Values(createMode, updateMode));

// Another file renamed over the closed sample file's name (or a symlink put there): the
// channel opened its file once, and opening its name again finds another, which it never
// reads or writes. Its next use fails instead.
TEST_P(ClosedFile, IsNeverAnotherFileOnceOpenedAgain) {
  TempDir dir;
  chan c(dir / "rec", 1, f4, 0, GetParam());
  ASSERT_EQ(c.write(3, first.data()), vqr_status::ok);
  EXPECT_EQ(c.closeFile(), 0);
  const std::string samples = readFile(dir / "rec.1");
  writeFile(dir / "other", std::string(12, '\x7f'));
  ASSERT_EQ(std::rename((dir / "other").c_str(), (dir / "rec.1").c_str()), 0);
  std::vector<double> values(3);
  EXPECT_EQ(c.read(3, values.data(), 0), vqr_status::sampleFileUnopened);
  EXPECT_EQ(readFile(dir / "rec.1"), std::string(12, '\x7f'));
}

TEST(ClosedFileRead, ContinuesAtTheReadPosition) {
  TempDir dir;
  writeFile(dir / "rec.1", chan_fixture::stored({32767, 32768, 32769, 32770}, 2));
  chan_fixture::description d;
  d.length = 4;
  auto c = chan_fixture::described(d, dir.path() + "/", readMode);
  ASSERT_EQ(c->Status(), vqr_status::notOpened);
  EXPECT_EQ(readBack(*c, 2, 0), (std::vector<double>{0, 1}));
  EXPECT_EQ(c->closeFile(), 0);
  EXPECT_EQ(readBack(*c, 2, -1), (std::vector<double>{2, 3}));
}

TEST(ClosedFileRead, AFileGoneMeanwhileFailsTheNextRead) {
  TempDir dir;
  writeFile(dir / "rec.1", chan_fixture::stored({32767, 32768}, 2));
  chan_fixture::description d;
  d.length = 2;
  auto c = chan_fixture::described(d, dir.path() + "/", readMode);
  EXPECT_EQ(readBack(*c, 1, 0), std::vector<double>{0});
  EXPECT_EQ(c->closeFile(), 0);
  ASSERT_EQ(std::remove((dir / "rec.1").c_str()), 0);
  std::vector<double> value(1);
  EXPECT_EQ(c->read(1, value.data(), 1), vqr_status::sampleFileUnopened);
}

TEST(ClosedFileUnopened, ChangesNothing) {
  TempDir dir;
  chan c(dir / "rec", 1, f4, 0, createMode);
  EXPECT_EQ(c.closeFile(), vqr_status::notOpened);
  EXPECT_FALSE(testing_support::fileExists(dir / "rec.1"));
  ASSERT_EQ(c.write(3, first.data()),
            vqr_status::ok);  // still opened (and created) as a new channel
  EXPECT_EQ(readFile(dir / "rec.1").size(), 12u);
}

// Values, an undefined one, values out of every code's range and a value needing
// rounding: the stored form that encode gives and writeEncoded appends is what write
// stores.
class Encoded : public ::testing::TestWithParam<int> {};

TEST_P(Encoded, StoresWhatWriteStores) {
  const int code = GetParam();
  const std::vector<double> values = {0, 1.5, -2.25, undefined, 1e39, -1e39, 3e9, 12345.678, -0.0};
  TempDir dir;
  chan written(dir / "w", 1, code, 5, createMode);
  written.Scale(0.5).Base(1);
  ASSERT_EQ(written.write(static_cast<int>(values.size()), values.data()), vqr_status::ok);

  chan encoded(dir / "e", 1, code, 5, createMode);
  encoded.Scale(0.5).Base(1);
  std::vector<unsigned char> bytes(values.size() * static_cast<std::size_t>(chan::lSize[code]));
  ASSERT_TRUE(encoded.encode(static_cast<int>(values.size()), values.data(), bytes.data()));
  ASSERT_EQ(encoded.writeEncoded(2, bytes.data()), 0);
  ASSERT_EQ(encoded.writeEncoded(static_cast<int>(values.size()) - 2,
                                 bytes.data() + 2 * chan::lSize[code]),
            0);
  EXPECT_EQ(encoded.Length(), written.Length());
  EXPECT_EQ(readFile(dir / "e.1"), readFile(dir / "w.1"));
}

INSTANTIATE_TEST_SUITE_P(Codes, Encoded, ::testing::Values(u2, u3, u4, f4),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(chan::cod[info.param]);
                         });

TEST(EncodedText, HasNoStoredForm) {
  TempDir dir;
  chan c(dir / "rec", 1, txt, 0, createMode);
  unsigned char bytes[4] = {1, 2, 3, 4};
  const double value = 1;
  EXPECT_FALSE(c.encode(1, &value, bytes));
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(c.writeEncoded(1, bytes), vqr_status::noStoredForm);
  EXPECT_EQ(c.Length(), 0);
}

TEST(EncodedFailure, KeepsTheLengthAndStaysFailed) {
  TempDir dir;
  chan c(dir / "missing/rec", 1, f4, 0, createMode);
  const unsigned char bytes[4] = {0, 0, 0, 0};
  EXPECT_EQ(c.writeEncoded(1, bytes), vqr_status::sampleFileUnopened);
  EXPECT_EQ(c.Length(), 0);
  EXPECT_EQ(c.writeEncoded(1, bytes), vqr_status::sampleFileUnopened);
}

}  // namespace
