// A tmpfs of a given size mounted on a directory while it lives, for the tests of a full
// file system; only where this process may mount one (root, or a user with the right to),
// which ok() tells.
#ifndef VQR_TESTS_SUPPORT_SMALL_FILE_SYSTEM_H
#define VQR_TESTS_SUPPORT_SMALL_FILE_SYSTEM_H

#include <sys/mount.h>

#include <filesystem>
#include <string>

namespace testing_support {

class SmallFileSystem {
 public:
  SmallFileSystem(const std::string& path, long long bytes) : path(path) {
    std::filesystem::create_directory(path);
    const std::string options = "size=" + std::to_string(bytes);
    mounted = ::mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallFileSystem() {
    if (mounted) ::umount2(path.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  bool ok() const { return mounted; }

 private:
  std::string path;
  bool mounted = false;
};

}  // namespace testing_support

#endif  // VQR_TESTS_SUPPORT_SMALL_FILE_SYSTEM_H
