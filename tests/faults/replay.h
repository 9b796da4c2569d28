// Runs a fuzz target's entry point over every file of its corpus in the repository (the
// seeds and the reproducers of faults the fuzzer found), so that each stays fixed in every
// ordinary and sanitizer build, not only under the fuzzer.
#ifndef VQR_TESTS_FAULTS_REPLAY_H
#define VQR_TESTS_FAULTS_REPLAY_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "support/test_support.h"

// The entry point of the fuzz target that the test links (fuzz/CMakeLists.txt).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace faults {

using FuzzEntry = int (*)(const std::uint8_t*, std::size_t);

inline void replayCorpus(const std::string& target, FuzzEntry entry) {
  const std::filesystem::path corpus =
      std::filesystem::path(VQR_SOURCE_DIR) / "fuzz/corpus" / target;
  int inputs = 0;
  for (const auto& file : std::filesystem::directory_iterator(corpus)) {
    SCOPED_TRACE(file.path().string());
    const std::string bytes = testing_support::readFile(file.path().string());
    EXPECT_EQ(entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
    ++inputs;
  }
  EXPECT_GT(inputs, 0) << "no corpus in " << corpus;
}

}  // namespace faults

#endif  // VQR_TESTS_FAULTS_REPLAY_H
