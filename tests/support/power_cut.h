// A power cut replayed on a real file system: an ext4 image in a file, mounted through a
// loop device with the journal committed only at syncs (commit=600: a run well under the
// kernel's 30 s write-back expiry then reaches the image only through its own syncs), a
// writer run in a forked child that the system-call hooks pause before named calls, and
// the image copied at each pause and after the child's end: the file holds exactly what
// reached the "disk" then. Each copy's journal is replayed (e2fsck -fy), the copy must
// then be clean (e2fsck -fn), and it is mounted read-only to be read.
//
// As root only (mount, a loop device); a test without them skips saying why, but under
// CI=true fails (VQR_NO_LOOP_FILE_SYSTEM).
//
//   power_cut::LoopFileSystem disk;
//   if (!disk.usable()) VQR_NO_LOOP_FILE_SYSTEM(disk);
//   ... the old output under disk.path(), then disk.sync() ...
//   std::vector<std::string> copies;
//   power_cut::runPausedBefore({{"renameAt", "out.vqr"}}, work, [&](const std::string& at) {
//     copies.push_back(disk.copyImage());
//   });
//   for (const std::string& copy : copies) {
//     power_cut::MountedCopy mounted(copy);  // replayed, checked, mounted read-only
//     ... mounted.path() ...
//   }
#ifndef VQR_TESTS_SUPPORT_POWER_CUT_H
#define VQR_TESTS_SUPPORT_POWER_CUT_H

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/crash_states.h"
#include "support/other_file_system.h"
#include "support/system_call_hooks.h"
#include "support/test_support.h"

namespace power_cut {

// The program name found in the system's directories, "" when it is not there.
std::string tool(const std::string& name);

testing_support::RunResult runTool(const std::string& name, const std::vector<std::string>& args);

// A directory made for one mount, removed with it.
class MountPoint {
 public:
  MountPoint();
  ~MountPoint();
  MountPoint(const MountPoint&) = delete;
  MountPoint& operator=(const MountPoint&) = delete;
  std::string path;
  bool mounted = false;
};

class LoopFileSystem {
 public:
  explicit LoopFileSystem(const std::string& size = "64M");
  LoopFileSystem(const LoopFileSystem&) = delete;
  LoopFileSystem& operator=(const LoopFileSystem&) = delete;

  bool usable() const { return point.mounted; }
  const std::string& whyNone() const { return why; }
  const std::string& path() const { return point.path; }
  std::string operator/(const std::string& name) const { return point.path + "/" + name; }
  // Everything written so far made durable (an older output that was synced).
  void sync() const;
  // A copy of the image as it is now; its path.
  std::string copyImage();

 private:
  testing_support::TempDir scratch;
  std::string image;
  MountPoint point;
  std::string why;
  int copies = 0;
};

// A copy of an image with its journal replayed and checked, mounted read-only while it
// lives; a failed step fails the test and leaves it unmounted.
class MountedCopy {
 public:
  explicit MountedCopy(const std::string& image);
  bool usable() const { return point.mounted; }
  const std::string& path() const { return point.path; }
  std::string operator/(const std::string& name) const { return point.path + "/" + name; }

 private:
  MountPoint point;
};

// Runs work (an exit status) in a forked child whose hooks pause it before the first
// call of each kind on each file of pauses, in turn (a file "" stands for any); at each
// pause, and once the child has ended, the parent calls atInstant with where it was.
// Returns the child's exit status (-1: it did not exit).
template <typename Work>
int runPausedBefore(const std::vector<std::pair<std::string, std::string>>& pauses,
                    const Work& work, const std::function<void(const std::string&)>& atInstant) {
  int toParent[2], toChild[2];
  if (::pipe(toParent) != 0 || ::pipe(toChild) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ::close(toParent[0]);
    ::close(toChild[1]);
    int status = 0;
    {
      system_call_hooks::Hooks hooks;
      for (std::size_t i = 0; i < pauses.size(); ++i) {
        const auto& pause = pauses[i];
        const auto wait = [&, i](const system_call_hooks::Call&) {
          const char at = static_cast<char>(i);
          char reply;
          if (::write(toParent[1], &at, 1) != 1 || ::read(toChild[0], &reply, 1) != 1) ::_exit(99);
        };
        if (pause.second.empty())
          hooks.pauseWhen([kind = pause.first](
                              const system_call_hooks::Call& call) { return call.kind == kind; },
                          wait);
        else
          hooks.pauseBefore(pause.first, pause.second, wait);
      }
      status = work();
    }
    ::_exit(status);
  }
  ::close(toParent[1]);
  ::close(toChild[0]);
  char at;
  while (::read(toParent[0], &at, 1) == 1) {
    const auto& pause = pauses[static_cast<std::size_t>(at)];
    atInstant("before " + pause.first + (pause.second.empty() ? "" : " " + pause.second));
    const char reply = 1;
    if (::write(toChild[1], &reply, 1) != 1) break;
  }
  ::close(toParent[0]);
  ::close(toChild[1]);
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  atInstant("after the end");
  return WEXITSTATUS(status);
}

// Each copy (where it was taken, its image) mounted, and what it holds under base (a
// name in the file system's root) told apart as the old recording, the new one or no
// header; a copy that cannot be mounted fails the test.
crash_states::Tally judgeCopies(const std::vector<std::pair<std::string, std::string>>& copies,
                                const std::string& base, const crash_states::Recording& old,
                                const crash_states::Recording& fresh);

// The verdict on the copies of one run, in the order taken, the last after the run: every
// one the old recording whole, the new one whole or no header; the first ones the old
// recording (the run's first pause comes before its first sync); the last the new one.
void expectOldThenNew(const std::vector<std::pair<std::string, std::string>>& copies,
                      const std::string& base, const crash_states::Recording& old,
                      const crash_states::Recording& fresh);

}  // namespace power_cut

// In a test without a loop-mounted file system: skips it, saying why, or under CI=true
// fails it.
#define VQR_NO_LOOP_FILE_SYSTEM(disk)                                                      \
  do {                                                                                     \
    if (testing_support::underCi()) FAIL() << "no loop file system: " << (disk).whyNone(); \
    GTEST_SKIP() << "no loop file system: " << (disk).whyNone();                           \
  } while (false)

#endif  // VQR_TESTS_SUPPORT_POWER_CUT_H
