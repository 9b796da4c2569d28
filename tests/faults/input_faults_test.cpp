// Faults of the input's sample files: missing, shorter than the header declares, or not a
// regular file. Each is "Data reading error" with exit status 1, found before anything of
// the output exists, and the input is left as it was.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "fault_support.h"
#include "support/case_names.h"

namespace {

using testing_support::case_printing::operator<<;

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
  ASSERT_TRUE(
      faults::makeInput(in, 10000000, {{vqr_code::f4, {1.5, -2, 4}}, {vqr_code::u3, {7, 8, 9}}}));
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
    testing_support::namedBy(&InputFault::name));

// Sample files whose reading would wait for ever (a FIFO without a writer, a socket, a
// terminal) or never end (a device such as /dev/zero): refused as soon as their channel
// comes, well within a generous timeout, before anything of the output exists.
class BlockingInput : public ::testing::TestWithParam<InputFault> {};

TEST_P(BlockingInput, DataReadingErrorAtOnce) {
  TempDir dir;
  const std::string in = dir / "in";
  ASSERT_TRUE(
      faults::makeInput(in, 10000000, {{vqr_code::f4, {1.5, -2, 4}}, {vqr_code::u3, {7, 8, 9}}}));
  GetParam().damage(in + ".2");

  const std::string out = dir / "out";
  std::vector<std::string> command{"/usr/bin/timeout", "60"};
  for (const std::string& word : testing_support::commandFor(VQR2SEC_PATH)) command.push_back(word);
  command.insert(command.end(), {in + ".vqr", out});
  const auto result = testing_support::runCommand(command);

  EXPECT_EQ(result.exitCode, 1) << "124: the run hung";
  EXPECT_EQ(result.err, "Data reading error\n");
  EXPECT_NE(result.out.find("Reading channel -> 1\n"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("Reading channel -> 2"), std::string::npos) << result.out;
  EXPECT_FALSE(testing_support::fileExists(out + ".vqr"));
  EXPECT_FALSE(testing_support::fileExists(out + ".vqr.lock"));
}

// A socket file bound at path; the descriptor stays open for the test's run.
void bindSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BlockingInput,
                         ::testing::Values(InputFault{"Fifo",
                                                      [](const std::string& p) {
                                                        std::filesystem::remove(p);
                                                        ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
                                                      }},
                                           InputFault{"Socket",
                                                      [](const std::string& p) {
                                                        std::filesystem::remove(p);
                                                        bindSocket(p);
                                                      }},
                                           InputFault{"EndlessDevice",
                                                      [](const std::string& p) {
                                                        std::filesystem::remove(p);
                                                        std::filesystem::create_symlink("/dev/zero",
                                                                                        p);
                                                      }}),
                         testing_support::namedBy(&InputFault::name));

}  // namespace
