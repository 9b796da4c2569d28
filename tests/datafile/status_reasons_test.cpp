// The reasons of the library's statuses, the words its programs and the Python module
// give for them.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "datafile/codes.h"

namespace {

// Every status has one reason, and no two statuses share one.
TEST(StatusReasons, OnePerStatus) {
  std::set<int> statuses;
  std::set<std::string> texts;
  for (const vqr_status::Reason& r : vqr_status::reasons) {
    EXPECT_TRUE(statuses.insert(r.status).second) << r.status;
    EXPECT_TRUE(texts.insert(r.text).second) << r.text;
    EXPECT_STREQ(vqr_status::reason(r.status), r.text);
    EXPECT_EQ(std::string(r.text).find('\n'), std::string::npos);
  }
  EXPECT_EQ(statuses.size(), 26u);
  EXPECT_EQ(*statuses.begin(), vqr_status::noChannelToRemove);
  EXPECT_EQ(*statuses.rbegin(), vqr_status::readOnly);
  EXPECT_STREQ(vqr_status::reason(26), "an unknown status");
  EXPECT_STREQ(vqr_status::reason(vqr_status::fileNameMismatch),
               "its [info] file key names another data file");
}

}  // namespace
