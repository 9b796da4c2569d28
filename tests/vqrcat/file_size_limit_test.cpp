// vqrcat under a file-size limit: whichever file of the output cannot be written, the run
// fails with one line naming it, removes what it staged and leaves the old output under
// the name exactly as it was.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/file_size_limit_checks.h"
#include "support/recordings.h"
#include "support/test_support.h"

namespace {

using testing_support::case_printing::operator<<;

using testing_support::TempDir;

struct LimitCase {
  long long limit;  // bytes
  int samples;      // per input and channel
  const char* message;
  auto fields() const { return std::tie(limit, samples); }
};

class FileSizeLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(FileSizeLimit, LeavesTheOldOutput) {
  TempDir dir;
  for (int part = 0; part < 2; ++part) {
    recordings::Recording input;
    input.start = "1 jan 2000 0:0:" + std::to_string(part * GetParam().samples);
    const std::vector<double> values(static_cast<std::size_t>(GetParam().samples), 2.5);
    input.channels = {recordings::channel(1, vqr_code::u2, 0, values, "A"),
                      recordings::channel(2, vqr_code::f4, 0, values, "B")};
    ASSERT_TRUE(recordings::write(dir / ("in" + std::to_string(part)), input));
  }
  file_size_limit_checks::expectFailureLeavesTheOldOutput(
      dir, VQRCAT_PATH, "vqrcat", {"in1", "in0", "out"}, GetParam().limit, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Limits, FileSizeLimit,
                         ::testing::Values(LimitCase{100, 30, "Can't write file : out.1"},
                                           LimitCase{200, 30, "Can't write file : out.2"},
                                           LimitCase{200, 5, "Can't write file : out.vqr"}));

}  // namespace
