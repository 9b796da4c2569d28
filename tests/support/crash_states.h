// The disks that a crash of the machine could leave behind a run whose system calls were
// recorded (system_call_hooks.h, with keepWrittenBytes), for the crash-state tests.
//
// The model is the one a journaled file system gives: what a sync made durable stays; a
// file's writes since its last fsync or fdatasync reached the disk none, all, or all but
// the last; the creates, links, renames and removals of names in a directory since its
// last sync reached it in order, any first part of them. A crash is taken before each
// sync and each rename of the run, and after its last call; the directories are taken
// as durable as they were when the Disk was made (an older output that was synced).
//
//   crash_states::Disk disk({dir.path()});   // before the run
//   system_call_hooks::Hooks hooks;
//   hooks.keepWrittenBytes();
//   run();
//   for (const crash_states::Image& image : crash_states::imagesOf(disk, hooks.calls())) {
//     image.putInPlace();  // every file of the directories as that crash left them
//     ... read them with the library ...
//   }
#ifndef VQR_TESTS_SUPPORT_CRASH_STATES_H
#define VQR_TESTS_SUPPORT_CRASH_STATES_H

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/recordings.h"
#include "support/system_call_hooks.h"
#include "support/test_support.h"

namespace crash_states {

using system_call_hooks::Call;
using system_call_hooks::FileId;

// One directory's files as a crash left them: by name, the bytes of a file or the target
// of a symlink.
struct Entry {
  bool symlink = false;
  std::string bytes;
  bool operator==(const Entry& other) const {
    return symlink == other.symlink && bytes == other.bytes;
  }
};

struct Image {
  std::string crash;    // where the run was: "before call 12 (renameAt out.1.tmpAb out.1)"
  std::string choices;  // what of the unsynced writes and names reached the disk
  std::map<std::string, std::map<std::string, Entry>> dirs;  // by directory path

  // Replaces every file (not directory) of each directory by the image's.
  void putInPlace() const;
};

class Disk {
 public:
  // The directories (paths as the run opens them) with their files as they are now.
  explicit Disk(const std::vector<std::string>& paths);

  // Applies a recorded call that succeeded.
  void apply(const Call& call);

  // The disks that a crash now could leave.
  std::vector<Image> images(const std::string& crash) const;

  // Writes to files outside the directories (which the model cannot place), and names
  // made in directories that it does not know.
  int unknown = 0;

 private:
  struct Write {
    std::int64_t offset;
    std::string bytes;
    std::int64_t size;  // a truncate's size, -1: a write
  };
  struct File {
    bool symlink = false;
    std::string synced;
    std::vector<Write> pending;
    // The bytes with the first n pending writes.
    std::string with(std::size_t n) const;
  };
  struct Op {
    enum Kind { create, rename, unlink } kind;
    std::string name, to;
    int file;
  };
  struct Dir {
    std::map<std::string, int> durable;
    std::vector<Op> pending;
    std::map<std::string, int> after(std::size_t n) const;
  };

  static std::string normal(const std::string& path);

  int fileOf(const Call& call) const;

  void op(const std::string& dir, const Op& o);

  void write(const Call& call, const Write& w);

  // For the names of one choice of directories, each file they name with none, all or
  // all but the last of its pending writes.
  void addFileChoices(const std::string& crash, const std::string& dirChoices,
                      const std::map<std::string, std::map<std::string, int>>& names,
                      std::vector<Image>& made) const;

  std::vector<File> files = std::vector<File>(1);  // 0: none
  std::map<FileId, int> byId;
  std::map<int, std::int64_t> positions;  // of the descriptors written with write
  std::map<std::string, Dir> dirs;
};

// The crash images of a run recorded as calls over disk: before each sync and each rename,
// and after the last call. unknown, if given, counts the calls that the model could not
// place (writes to files, names in directories, outside those of disk).
std::vector<Image> imagesOf(Disk disk, const std::vector<Call>& calls, int* unknown = nullptr);

// A recording as a reader finds it: its header's bytes and every channel's values read
// back with the library (none where one cannot be read whole).
struct Recording {
  std::string header;
  std::vector<std::vector<double>> values;
  std::vector<std::string> samples;  // the bytes of each channel's sample file
  bool operator==(const Recording& other) const {
    return header == other.header && values == other.values && samples == other.samples;
  }
};

Recording recordingAt(const std::string& base);

// What a crash left under base: no header, the old recording whole, the new one whole, or
// neither (a header over samples that it does not describe).
enum class Found { noHeader, oldWhole, newWhole, broken };

Found found(const std::string& base, const Recording& old, const Recording& fresh);

// The counts of what the images held, and the first broken one.
struct Tally {
  int noHeader = 0, oldWhole = 0, newWhole = 0, broken = 0;
  std::string firstBroken;
  void add(Found what, const Image& image) { add(what, image.crash + ": " + image.choices); }
  void add(Found what, const std::string& where);
};

// Every disk a crash during calls could leave, from before on, read at base: each holds
// the old recording whole, the new one whole or no header, and each of the three is seen
// (no header only inside the commit's renames).
void expectOldNewOrNoHeader(const Disk& before, const std::vector<Call>& calls,
                            const std::string& base, const Recording& old, const Recording& fresh);

}  // namespace crash_states

#endif  // VQR_TESTS_SUPPORT_CRASH_STATES_H
