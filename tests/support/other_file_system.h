// A directory on another file system than a given one, for the copies between file
// systems (where the kernel copies no byte from one to the other, EXDEV, and no link can
// be made): a tmpfs mounted for the test where it runs as root, else a new directory in
// /dev/shm where that is another file system; else none, and why. A test that finds none
// skips saying why, except under CI=true, where it fails: CI must run it.
//
//   testing_support::OtherFileSystem other(dir.path());
//   if (!other.usable()) VQR_NO_OTHER_FILE_SYSTEM(other);
//   ... other / "out" ...
#ifndef VQR_TESTS_SUPPORT_OTHER_FILE_SYSTEM_H
#define VQR_TESTS_SUPPORT_OTHER_FILE_SYSTEM_H

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace testing_support {

bool underCi();

class OtherFileSystem {
 public:
  explicit OtherFileSystem(const std::string& near);
  ~OtherFileSystem();
  OtherFileSystem(const OtherFileSystem&) = delete;
  OtherFileSystem& operator=(const OtherFileSystem&) = delete;

  bool usable() const { return !dir.empty(); }
  const std::string& path() const { return dir; }
  std::string operator/(const std::string& name) const { return dir + "/" + name; }
  // Why there is none.
  const std::string& whyNone() const { return why; }

 private:
  bool mountTmpfs(dev_t near);

  std::string dir;
  bool mounted = false;
  std::string why;
};

}  // namespace testing_support

// In a test without another file system: skips it, saying why, or under CI=true fails it.
#define VQR_NO_OTHER_FILE_SYSTEM(other)                                                      \
  do {                                                                                       \
    if (testing_support::underCi()) FAIL() << "no other file system: " << (other).whyNone(); \
    GTEST_SKIP() << "no other file system: " << (other).whyNone();                           \
  } while (false)

#endif  // VQR_TESTS_SUPPORT_OTHER_FILE_SYSTEM_H
