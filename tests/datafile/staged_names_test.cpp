// Which directory entries are the temporary files of an output: the names that the
// staged writer makes (final name + ".tmp" + six letters or digits; where that would reach
// the file-name limit, the base name cut and followed by the hash of the whole), the names
// that earlier versions made (the final name cut to exactly the limit), and no other; and
// that names which differ anywhere give different temporaries and locks.
#include "datafile/internal/staged_names.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/case_names.h"

namespace {

using testing_support::case_printing::operator<<;

using staged_names::isStagedTemporary;

struct StagedNameCase {
  const char* label;
  std::string name;
  bool ours;
};

constexpr std::size_t limit = 24;  // a small file-name limit, so that names are cut

class StagedTemporary : public ::testing::TestWithParam<StagedNameCase> {};

TEST_P(StagedTemporary, RecognisedExactly) {
  EXPECT_EQ(isStagedTemporary(GetParam().name, "rec", limit), GetParam().ours);
}

INSTANTIATE_TEST_SUITE_P(
    Names, StagedTemporary,
    ::testing::Values(StagedNameCase{"SampleFile", "rec.1.tmpAb3dE9", true},
                      StagedNameCase{"LargeNumber", "rec.2000.tmp000000", true},
                      StagedNameCase{"NegativeNumber", "rec.-3.tmpAb3dE9", true},
                      StagedNameCase{"MinusAlone", "rec.-.tmpAb3dE9", false},
                      StagedNameCase{"Header", "rec.vqr.tmpzzzzzz", true},
                      StagedNameCase{"FiveLetters", "rec.1.tmpAb3dE", false},
                      StagedNameCase{"SevenLetters", "rec.1.tmpAb3dE9x", false},
                      StagedNameCase{"OtherCharacter", "rec.1.tmpAb3dE_", false},
                      StagedNameCase{"NoNumber", "rec..tmpAb3dE9", false},
                      StagedNameCase{"NotANumber", "rec.x.tmpAb3dE9", false},
                      StagedNameCase{"OtherBase", "recx.1.tmpAb3dE9", false},
                      StagedNameCase{"ShorterBase", "re.1.tmpAb3dE9", false},
                      StagedNameCase{"NoDot", "rec1.tmpAb3dE9", false},
                      StagedNameCase{"OtherSuffix", "rec.1.tmpAb3dE9.bak", false},
                      StagedNameCase{"FinalName", "rec.1", false},
                      StagedNameCase{"LockFile", "rec.vqr.lock", false}),
    testing_support::namedBy(&StagedNameCase::label));

// Names that earlier versions cut: a base name of 20 characters: "bbbbbbbbbbbbbbbbbbbb.1"
// and ".vqr" plus the suffix pass the limit of 24, so they were cut to 14 characters
// before the suffix.
class CutTemporary : public ::testing::TestWithParam<StagedNameCase> {};

TEST_P(CutTemporary, RecognisedExactly) {
  EXPECT_EQ(isStagedTemporary(GetParam().name, std::string(20, 'b'), limit), GetParam().ours);
}

INSTANTIATE_TEST_SUITE_P(
    Names, CutTemporary,
    ::testing::Values(StagedNameCase{"CutInTheBase", std::string(14, 'b') + ".tmpAb3dE9", true},
                      StagedNameCase{"CutShorterThanTheLimit", std::string(13, 'b') + ".tmpAb3dE9",
                                     false},
                      StagedNameCase{"OtherBaseCut", std::string(13, 'b') + "c.tmpAb3dE9", false}),
    testing_support::namedBy(&StagedNameCase::label));

TEST(CutTemporary, CutAfterTheBase) {
  // Base of 12: "bbbbbbbbbbbb.vqr" + 10 = 26 > 24, cut to 14 = base + ".v".
  const std::string base(12, 'b');
  EXPECT_TRUE(isStagedTemporary(base + ".v.tmpAb3dE9", base, limit));
  EXPECT_TRUE(isStagedTemporary(base + ".1.tmpAb3dE9", base, limit));  // from base.12345
  EXPECT_FALSE(isStagedTemporary(base + ".x.tmpAb3dE9", base, limit));
}

// Names of 250 characters that differ only in their last one, in a directory whose limit
// is 255: every temporary and the lock must be cut, and must still differ.
const std::string longName = std::string(249, 'n') + "a";
const std::string otherLongName = std::string(249, 'n') + "b";

std::string filled(std::string pattern) {
  pattern.replace(pattern.size() - 6, 6, "Ab3dE9");
  return pattern;
}

TEST(HashedTemporary, LongNamesGetTheirOwnTemporariesAndLocks) {
  for (const char* tail : {".vqr", ".1", ".2147483647"}) {
    SCOPED_TRACE(tail);
    const std::string ours = filled(staged_names::temporaryPattern(longName, tail, 255));
    const std::string theirs = filled(staged_names::temporaryPattern(otherLongName, tail, 255));
    EXPECT_LT(ours.size(), 255u);
    EXPECT_NE(ours, theirs);
    EXPECT_NE(ours.find(staged_names::hashOf(longName)), std::string::npos) << ours;
    EXPECT_TRUE(isStagedTemporary(ours, longName, 255));
    EXPECT_FALSE(isStagedTemporary(ours, otherLongName, 255));
    EXPECT_FALSE(isStagedTemporary(theirs, longName, 255));
  }
  const std::string lock = staged_names::lockName(longName, 255);
  EXPECT_LE(lock.size(), 255u);
  EXPECT_NE(lock, staged_names::lockName(otherLongName, 255));
  EXPECT_EQ(staged_names::lockName("rec", 255), "rec.vqr.lock");
  EXPECT_EQ(staged_names::temporaryPattern("rec", ".1", 255), "rec.1.tmpXXXXXX");
}

TEST(HashedTemporary, NamesNearTheLimit) {
  // Below the limit a name is kept whole; one that would reach it is cut and hashed, so
  // that it is never as long as the names that earlier versions cut.
  const std::string fits(255 - 10 - 5, 'f');  // + ".vqr" + marker: 254
  EXPECT_EQ(staged_names::temporaryPattern(fits, ".vqr", 255), fits + ".vqr.tmpXXXXXX");
  const std::string reaches = fits + "g";
  const std::string cut = staged_names::temporaryPattern(reaches, ".vqr", 255);
  EXPECT_EQ(cut.size(), 254u);
  EXPECT_EQ(cut.find(reaches), std::string::npos);
  EXPECT_TRUE(isStagedTemporary(filled(cut), reaches, 255));
  EXPECT_TRUE(staged_names::temporaryPattern(reaches, ".vqr", 20).empty());  // no room
}

}  // namespace

namespace {

// A file other than a data file replaced whole (a plot): its lock and temporaries are
// its own name's, cut and hashed as a data file's near the limit.
TEST(FileNames, LockAndTemporariesOfAPlot) {
  EXPECT_EQ(staged_names::fileLockName("p.svg", 255), "p.svg.lock");
  EXPECT_EQ(staged_names::temporaryPattern("p.svg", "", 255), "p.svg.tmpXXXXXX");
  EXPECT_TRUE(staged_names::isFileTemporary("p.svg.tmpAb3dE9", "p.svg", 255));
  for (const char* other : {"p.svg.tmpAb3dE", "p.svg.tmpAb3dE9x", "p.svg.tmpAb3d_9",
                            "q.svg.tmpAb3dE9", "p.svg.tmp", "p.svg.lock", "p.svg"})
    EXPECT_FALSE(staged_names::isFileTemporary(other, "p.svg", 255)) << other;
  const std::string lock = staged_names::fileLockName(longName, 255);
  EXPECT_LE(lock.size(), 255u);
  EXPECT_NE(lock, staged_names::fileLockName(otherLongName, 255));
  const std::string ours = filled(staged_names::temporaryPattern(longName, "", 255));
  EXPECT_TRUE(staged_names::isFileTemporary(ours, longName, 255));
  EXPECT_FALSE(staged_names::isFileTemporary(ours, otherLongName, 255));
}

}  // namespace
