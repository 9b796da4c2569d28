// Where a benchmark driver measures: a scratch directory under a parent (by default
// $TMPDIR, else /tmp), removed with its contents when done, and the free space and file
// sizes that tell whether an input fits there and what a run wrote.
#ifndef VQR_BENCH_SUPPORT_SCRATCH_SPACE_H
#define VQR_BENCH_SUPPORT_SCRATCH_SPACE_H

#include <stdlib.h>
#include <sys/statvfs.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace scratch_space {

// The parent of the scratch directories unless the driver is told another: $TMPDIR, else
// /tmp.
inline std::string defaultParent() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

// A directory PREFIX.XXXXXX made under parent, its path absolute and without symlinks (as
// child_runs::fileSystemOf takes it), removed with its contents when done. Where it cannot
// be made, made is false and the driver has said so on standard error.
struct Scratch {
  std::string dir;
  bool made = false;
  Scratch(const char* driver, const std::string& parent, const char* prefix) {
    std::error_code ec;
    dir = (std::filesystem::canonical(parent, ec) / (std::string(prefix) + ".XXXXXX")).string();
    made = !ec && mkdtemp(dir.data()) != nullptr;
    if (!made)
      std::fprintf(stderr, "%s: cannot make a scratch directory in %s\n", driver, parent.c_str());
  }
  ~Scratch() {
    std::error_code ec;
    if (made) std::filesystem::remove_all(dir, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
};

// The bytes free for an unprivileged writer under dir, 0 when unknown.
inline std::uint64_t freeBytes(const std::string& dir) {
  struct statvfs st {};
  if (statvfs(dir.c_str(), &st) != 0) return 0;
  return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

// The size of the file at path, 0 when there is none.
inline std::uint64_t sizeOf(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : size;
}

}  // namespace scratch_space

#endif  // VQR_BENCH_SUPPORT_SCRATCH_SPACE_H
