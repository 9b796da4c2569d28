// The header replacement with each of its system calls failed in turn: the failure is
// reported, the header is the old one whole when the call failed before the rename and
// the new one whole after it, and no temporary file is left.
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "datafile/vqr.h"
#include "support/case_names.h"
#include "support/failing_calls.h"
#include "support/test_support.h"
#include "vqr_files.h"

namespace {

using testing_support::case_printing::operator<<;

using testing_support::fileExists;
using testing_support::readFile;
using testing_support::TempDir;

const std::vector<double> replacedSamples = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
const double more[] = {11, 12};

struct ReplacementCase {
  const char* label;
  bool update;  // replaces an existing header; else the first header of a new file
};

class HeaderReplacementFaults : public ::testing::TestWithParam<ReplacementCase> {};

TEST_P(HeaderReplacementFaults, EveryCallFailedInTurnLeavesOneWholeHeader) {
  std::vector<std::string> successful;
  for (int k = 1;; ++k) {
    SCOPED_TRACE("call " + std::to_string(k));
    TempDir dir;
    const std::string header = dir / "rec.vqr";
    vqr out;
    if (GetParam().update) {
      ASSERT_TRUE(vqr_files::makeFile(dir / "rec", {1}, replacedSamples));
      ASSERT_TRUE(out.open(dir / "rec"));
    } else {
      out.create(dir / "rec");
      ASSERT_NE(out.add(1, vqr_code::f4, 0), nullptr);
      ASSERT_EQ(out.write(1, 10, replacedSamples.data()), vqr_status::ok);
    }
    ASSERT_EQ(out.write(1, 2, more), vqr_status::ok);
    out.Comment("rewritten");
    const std::string before = readFile(header);
    std::ostringstream after;
    out.wrs(after, vqr_header::text);

    bool closed = false;
    {
      failing_calls::FailCall fail(k);
      closed = out.close(vqr_header::text);
    }
    const failing_calls::Log& log = failing_calls::log();
    if (log.failed.empty()) {  // k is past the last call: the replacement as it runs
      EXPECT_TRUE(closed);
      EXPECT_EQ(readFile(header), after.str());
      successful = log.calls;
      break;
    }
    SCOPED_TRACE("failed: " + log.failed);
    // The permissions, owner and group of the old header are kept where the file system
    // has them (and the caller may give them); the sample file is closed once the new
    // header is in place, and a failure of that close is not reported.
    const bool sampleFileClose = failing_calls::failedIs("close") && log.calls.size() > 1 &&
                                 log.calls[log.calls.size() - 2] == "syncDirectoryAt";
    if (failing_calls::failedIs("changeMode") || failing_calls::failedIs("changeOwner") ||
        sampleFileClose) {
      EXPECT_TRUE(closed);
      EXPECT_EQ(readFile(header), after.str());
      EXPECT_EQ(testing_support::temporariesIn(dir.path()), std::vector<std::string>{});
      out.clear_chans();
      continue;
    }
    EXPECT_FALSE(closed);
    EXPECT_EQ(out.Status(), vqr_status::headerWriteFailed);
    if (failing_calls::failedIs("syncDirectoryAt")) {
      EXPECT_EQ(readFile(header), after.str());
    } else {
      EXPECT_EQ(fileExists(header), GetParam().update);
      EXPECT_EQ(readFile(header), before);
    }
    // A temporary file whose identity is unknown cannot be told from one put in its
    // place, so it stays for a later clean-up; every other one is removed.
    const auto left = testing_support::temporariesIn(dir.path());
    EXPECT_EQ(left.size(), failing_calls::failedIs("fileStatus") ? 1u : 0u);
    out.clear_chans();
  }
  // The run goes through the seam's calls, each of them met by a k above: all relative
  // to the directory's descriptor.
  std::vector<std::string> kinds = {"openDirectory", "nameLimit",       "statusAt", "createAt",
                                    "fileStatus",    "write",           "fsync",    "close",
                                    "renameAt",      "syncDirectoryAt", "close"};
  if (GetParam().update)  // the old owner and permissions, once the new bytes are written
    kinds.insert(kinds.begin() + 7, {"changeOwner", "changeMode"});
  ASSERT_EQ(successful.size(), kinds.size()) << testing::PrintToString(successful);
  for (std::size_t i = 0; i < successful.size(); ++i)
    EXPECT_EQ(successful[i].compare(0, kinds[i].size(), kinds[i]), 0) << successful[i];
}

INSTANTIATE_TEST_SUITE_P(Headers, HeaderReplacementFaults,
                         ::testing::Values(ReplacementCase{"rewrite", true},
                                           ReplacementCase{"first_header", false}),
                         testing_support::namedBy(&ReplacementCase::label));

}  // namespace
