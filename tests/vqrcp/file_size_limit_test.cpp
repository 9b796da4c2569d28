// vqrcp under a file-size limit: whichever file of the output cannot be written, the run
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
  std::vector<std::string> options;
  const char* message;
  auto fields() const { return std::tie(limit, options); }
};

class FileSizeLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(FileSizeLimit, LeavesTheOldOutput) {
  TempDir dir;
  recordings::Recording recording;
  recording.channels = {
      recordings::channel(1, vqr_code::f4, 0, std::vector<double>(1000, 2.5), "A"),
      recordings::channel(2, vqr_code::u2, 5, std::vector<double>(100, 7), "B")};
  ASSERT_TRUE(recordings::write(dir / "rec", recording));
  std::vector<std::string> args = {"rec", "out"};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  file_size_limit_checks::expectFailureLeavesTheOldOutput(dir, VQRCP_PATH, "vqrcp", args,
                                                          GetParam().limit, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, FileSizeLimit,
    ::testing::Values(
        LimitCase{100, {}, "Can't write file : out.1"},
        LimitCase{3000, {}, "Can't write file : out.1"},
        LimitCase{500, {"--channels", "B,A", "--from", "800"}, "Can't write file : out.2"},
        LimitCase{100, {"--channels", "B", "--count", "10"}, "Can't write file : out.vqr"}));

}  // namespace
