// The loop-mounted file systems and the verdicts of power_cut.h.
#include "support/power_cut.h"

namespace power_cut {

// PATH is not consulted, so the sbin tools are found even when the caller's PATH lacks those
// directories.
std::string tool(const std::string& name) {
  for (const char* dir : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"})
    if (::access((std::string(dir) + name).c_str(), X_OK) == 0) return dir + name;
  return "";
}

testing_support::RunResult runTool(const std::string& name, const std::vector<std::string>& args) {
  std::vector<std::string> command = {tool(name)};
  command.insert(command.end(), args.begin(), args.end());
  return testing_support::runCommand(command, "");
}

// A failed mkdtemp leaves path empty, and the destructor then does nothing.
MountPoint::MountPoint() {
  path = "/tmp/vqrmnt.XXXXXX";
  if (::mkdtemp(&path[0]) == nullptr) path.clear();
}

MountPoint::~MountPoint() {
  if (path.empty()) return;
  // The unmount comes first because rmdir cannot remove a directory that is still a mount point.
  // The owner sets mounted after its own mount succeeds.
  if (mounted) runTool("umount", {path});
  ::rmdir(path.c_str());
}

LoopFileSystem::LoopFileSystem(const std::string& size) {
  if (::geteuid() != 0) {
    why = "not root: no file system can be mounted";
    return;
  }
  for (const char* needed : {"mkfs.ext4", "e2fsck", "mount", "umount", "losetup"})
    if (tool(needed).empty()) {
      why = std::string(needed) + " is not installed";
      return;
    }
  if (::access("/dev/loop-control", F_OK) != 0) {
    why = "no loop devices (/dev/loop-control)";
    return;
  }
  // scratch is declared before point and so destroyed after it: the file system is unmounted
  // before the directory holding its image goes.
  image = scratch / "disk.img";
  // truncate gives the image its size without writing data blocks; -F lets mkfs.ext4 work on a
  // regular file instead of a block device.
  if (runTool("truncate", {"-s", size, image}).exitCode != 0 ||
      runTool("mkfs.ext4", {"-q", "-F", image}).exitCode != 0) {
    why = "mkfs.ext4 failed";
    return;
  }
  const auto mounted = runTool("mount", {"-o", "loop,commit=600", image, point.path});
  if (mounted.exitCode != 0) {
    why = "the loop mount failed: " + mounted.err;
    return;
  }
  point.mounted = true;
}

// syncfs flushes the whole file system that holds the descriptor, so opening its root directory is
// enough.
void LoopFileSystem::sync() const {
  const int fd = ::open(point.path.c_str(), O_RDONLY | O_DIRECTORY);
  ::syncfs(fd);
  ::close(fd);
}

std::string LoopFileSystem::copyImage() {
  // The counter gives each copy its own name (copy1.img, copy2.img), so an earlier instant is
  // never overwritten.
  const std::string copy = scratch / ("copy" + std::to_string(++copies) + ".img");
  EXPECT_EQ(runTool("cp", {"--sparse=always", image, copy}).exitCode, 0);
  return copy;
}

MountedCopy::MountedCopy(const std::string& image) {
  // -f checks even a file system marked clean, and -y answers every question, since nobody is
  // there to.
  const auto replayed = runTool("e2fsck", {"-fy", image});
  // 0: nothing to fix, 1: fixed (the journal replayed, its counts corrected).
  EXPECT_LE(replayed.exitCode, 1) << replayed.out << replayed.err;
  // The second pass changes nothing (-n), and here only 0 is accepted: whatever the first pass
  // left unrepaired fails the test.
  const auto checked = runTool("e2fsck", {"-fn", image});
  EXPECT_EQ(checked.exitCode, 0) << "not clean after the replay: " << checked.out;
  if (checked.exitCode != 0) return;
  // noload keeps the mount from loading the journal, which e2fsck has already replayed.
  const auto mounted = runTool("mount", {"-o", "loop,ro,noload", image, point.path});
  EXPECT_EQ(mounted.exitCode, 0) << mounted.err;
  point.mounted = mounted.exitCode == 0;
}

crash_states::Tally judgeCopies(const std::vector<std::pair<std::string, std::string>>& copies,
                                const std::string& base, const crash_states::Recording& old,
                                const crash_states::Recording& fresh) {
  crash_states::Tally tally;
  for (const auto& copy : copies) {
    SCOPED_TRACE("the copy " + copy.first);
    const MountedCopy mounted(copy.second);
    // The constructor has already recorded the failure; the copy is left out of the tally and the
    // loop goes on to the next one.
    if (!mounted.usable()) continue;
    tally.add(crash_states::found(mounted / base, old, fresh), copy.first);
  }
  return tally;
}

void expectOldThenNew(const std::vector<std::pair<std::string, std::string>>& copies,
                      const std::string& base, const crash_states::Recording& old,
                      const crash_states::Recording& fresh) {
  const crash_states::Tally tally = judgeCopies(copies, base, old, fresh);
  EXPECT_EQ(tally.broken, 0) << "first: " << tally.firstBroken;
  EXPECT_GT(tally.oldWhole, 0);
  // Copies that could not be mounted are missing from the tally: of 4 copies with one unmountable
  // the sum is at most 3, and this fails.
  EXPECT_EQ(tally.oldWhole + tally.newWhole + tally.noHeader, static_cast<int>(copies.size()));
  // Stops the test before back() is called on an empty vector.
  ASSERT_FALSE(copies.empty());
  // Mounted a second time, because judgeCopies unmounts each copy before taking the next.
  const MountedCopy last(copies.back().second);
  ASSERT_TRUE(last.usable());
  EXPECT_TRUE(crash_states::recordingAt(last / base) == fresh);
}

}  // namespace power_cut
