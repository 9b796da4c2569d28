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

inline bool underCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

class OtherFileSystem {
 public:
  explicit OtherFileSystem(const std::string& near) {
    struct stat here;
    if (::stat(near.c_str(), &here) != 0) {
      why = near + " cannot be looked at";
      return;
    }
    if (::geteuid() == 0 && mountTmpfs(here.st_dev)) return;
    std::string shm = "/dev/shm/vqrtest.XXXXXX";
    if (::mkdtemp(&shm[0]) == nullptr) {
      why += "no directory can be made in /dev/shm (" + std::string(std::strerror(errno)) + ")";
      return;
    }
    struct stat there;
    if (::stat(shm.c_str(), &there) != 0 || there.st_dev == here.st_dev) {
      ::rmdir(shm.c_str());
      why += "/dev/shm is on the file system of " + near;
      return;
    }
    dir = shm;
  }
  ~OtherFileSystem() {
    if (dir.empty()) return;
    std::error_code ignored;
    if (mounted) {
      ::umount2(dir.c_str(), MNT_DETACH);
      ::rmdir(dir.c_str());
    } else {
      std::filesystem::remove_all(dir, ignored);
    }
  }
  OtherFileSystem(const OtherFileSystem&) = delete;
  OtherFileSystem& operator=(const OtherFileSystem&) = delete;

  bool usable() const { return !dir.empty(); }
  const std::string& path() const { return dir; }
  std::string operator/(const std::string& name) const { return dir + "/" + name; }
  // Why there is none.
  const std::string& whyNone() const { return why; }

 private:
  bool mountTmpfs(dev_t near) {
    std::string point = "/tmp/vqrfs.XXXXXX";
    if (::mkdtemp(&point[0]) == nullptr) return false;
    struct stat st;
    if (::mount("vqrtest", point.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256m,mode=0755") !=
            0 ||
        ::stat(point.c_str(), &st) != 0 || st.st_dev == near) {
      why = "no tmpfs could be mounted (" + std::string(std::strerror(errno)) + "); ";
      ::umount2(point.c_str(), MNT_DETACH);
      ::rmdir(point.c_str());
      return false;
    }
    dir = point;
    mounted = true;
    return true;
  }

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
