// The second file system of other_file_system.h.
#include "support/other_file_system.h"

namespace testing_support {

// Only the exact value "true" counts; "1" or "TRUE" does not.
bool underCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

OtherFileSystem::OtherFileSystem(const std::string& near) {
  struct stat here;
  if (::stat(near.c_str(), &here) != 0) {
    why = near + " cannot be looked at";
    return;
  }
  // A failed mount leaves its reason in why, ending in "; ", and the /dev/shm attempt below
  // appends its own, so a skip line can give both.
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
  // Set only once the directory has proved usable: every earlier return leaves dir empty, which
  // makes usable() false and gives the destructor nothing to remove.
  dir = shm;
}

OtherFileSystem::~OtherFileSystem() {
  if (dir.empty()) return;
  std::error_code ignored;
  if (mounted) {
    ::umount2(dir.c_str(), MNT_DETACH);
    ::rmdir(dir.c_str());
  } else {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(dir, ignored);
  }
}

bool OtherFileSystem::mountTmpfs(dev_t near) {
  std::string point = "/tmp/vqrfs.XXXXXX";
  if (::mkdtemp(&point[0]) == nullptr) return false;
  struct stat st;
  // A mount that succeeds but shows the same device number as near is refused too. The cleanup
  // serves both cases, since umount2 on a directory that is not a mount point merely fails.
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

}  // namespace testing_support
