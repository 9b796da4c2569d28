// Which directory entries are the temporary files of an output: the names that the
// staged output makes (final name + ".tmp" + six letters or digits, the final name cut
// where the whole would pass the file-name limit), and no other.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "datafile/staged_output.h"

namespace {

struct NameCase {
  const char* label;
  std::string name;
  bool ours;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

constexpr std::size_t limit = 24;  // a small file-name limit, so that names are cut

class StagedTemporary : public ::testing::TestWithParam<NameCase> {};

TEST_P(StagedTemporary, RecognisedExactly) {
  EXPECT_EQ(isStagedTemporary(GetParam().name, "rec", limit), GetParam().ours);
}

INSTANTIATE_TEST_SUITE_P(Names, StagedTemporary,
                         ::testing::Values(NameCase{"SampleFile", "rec.1.tmpAb3dE9", true},
                                           NameCase{"LargeNumber", "rec.2000.tmp000000", true},
                                           NameCase{"Header", "rec.vqr.tmpzzzzzz", true},
                                           NameCase{"FiveLetters", "rec.1.tmpAb3dE", false},
                                           NameCase{"SevenLetters", "rec.1.tmpAb3dE9x", false},
                                           NameCase{"OtherCharacter", "rec.1.tmpAb3dE_", false},
                                           NameCase{"NoNumber", "rec..tmpAb3dE9", false},
                                           NameCase{"NotANumber", "rec.x.tmpAb3dE9", false},
                                           NameCase{"OtherBase", "recx.1.tmpAb3dE9", false},
                                           NameCase{"ShorterBase", "re.1.tmpAb3dE9", false},
                                           NameCase{"NoDot", "rec1.tmpAb3dE9", false},
                                           NameCase{"OtherSuffix", "rec.1.tmpAb3dE9.bak", false},
                                           NameCase{"FinalName", "rec.1", false},
                                           NameCase{"LockFile", "rec.vqr.lock", false}),
                         [](const auto& info) { return std::string(info.param.label); });

// A base name of 20 characters: "bbbbbbbbbbbbbbbbbbbb.1" and ".vqr" plus the suffix pass
// the limit of 24, so they are cut to 14 characters before the suffix.
class CutTemporary : public ::testing::TestWithParam<NameCase> {};

TEST_P(CutTemporary, RecognisedExactly) {
  EXPECT_EQ(isStagedTemporary(GetParam().name, std::string(20, 'b'), limit), GetParam().ours);
}

INSTANTIATE_TEST_SUITE_P(
    Names, CutTemporary,
    ::testing::Values(NameCase{"CutInTheBase", std::string(14, 'b') + ".tmpAb3dE9", true},
                      NameCase{"CutShorterThanTheLimit", std::string(13, 'b') + ".tmpAb3dE9",
                               false},
                      NameCase{"OtherBaseCut", std::string(13, 'b') + "c.tmpAb3dE9", false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(CutTemporary, CutAfterTheBase) {
  // Base of 12: "bbbbbbbbbbbb.vqr" + 10 = 26 > 24, cut to 14 = base + ".v".
  const std::string base(12, 'b');
  EXPECT_TRUE(isStagedTemporary(base + ".v.tmpAb3dE9", base, limit));
  EXPECT_TRUE(isStagedTemporary(base + ".1.tmpAb3dE9", base, limit));  // from base.12345
  EXPECT_FALSE(isStagedTemporary(base + ".x.tmpAb3dE9", base, limit));
}

}  // namespace
