// Faults of the input's sample files: missing, shorter than the header declares, or not a
// regular file. Each is "Data reading error" with exit status 1, found before anything of
// the output exists, and the input is left as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fault_support.h"

namespace {

using testing_support::TempDir;

struct InputFault {
  const char* name;
  // Damages the sample file at path (the second of two channels).
  std::function<void(const std::string& path)> damage;
};

class InputFaults : public ::testing::TestWithParam<InputFault> {};

TEST_P(InputFaults, DataReadingErrorBeforeAnyOutput) {
  TempDir dir;
  const std::string in = dir / "in";
  ASSERT_TRUE(faults::makeInput(in, 10000000, {{3, {1.5, -2, 4}}, {1, {7, 8, 9}}}));
  GetParam().damage(in + ".2");
  const std::vector<std::string> inputFiles{in + ".vqr", in + ".1", in + ".2"};
  const auto before = faults::checksum(inputFiles);

  const std::string out = dir / "out";
  const auto result = testing_support::run(VQR2SEC_PATH, {in + ".vqr", out});

  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "Data reading error\n");
  EXPECT_NE(result.out.find("Reading channel -> 1\n"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("Reading channel -> 2"), std::string::npos) << result.out;
  EXPECT_FALSE(testing_support::fileExists(out + ".vqr"));
  EXPECT_FALSE(testing_support::fileExists(out + ".1"));
  EXPECT_EQ(faults::checksum(inputFiles), before) << "the input was changed";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, InputFaults,
    ::testing::Values(
        InputFault{"Missing", [](const std::string& p) { std::filesystem::remove(p); }},
        // Three u3 samples are 9 bytes; 8 leave the last one partial.
        InputFault{"OneByteShort",
                   [](const std::string& p) { std::filesystem::resize_file(p, 8); }},
        InputFault{"Empty", [](const std::string& p) { std::filesystem::resize_file(p, 0); }},
        InputFault{"Directory",
                   [](const std::string& p) {
                     std::filesystem::remove(p);
                     std::filesystem::create_directory(p);
                   }},
        InputFault{"NullDevice",
                   [](const std::string& p) {
                     std::filesystem::remove(p);
                     std::filesystem::create_symlink("/dev/null", p);
                   }}),
    [](const ::testing::TestParamInfo<InputFault>& info) { return info.param.name; });

}  // namespace
