// A file replaced whole through one descriptor of its directory (datafile/whole_file.h).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "datafile/internal/lock_file.h"
#include "datafile/internal/staged_names.h"
#include "datafile/internal/system_calls.h"
#include "datafile/internal/temporary_file.h"
#include "datafile/ivqr.h"
#include "datafile/paths.h"
#include "datafile/whole_file.h"

namespace {

system_calls::table& call() { return system_calls::calls(); }

FileId idOf(const struct stat& st) { return {st.st_dev, st.st_ino}; }

bool readAll(int fd, std::string& bytes) {
  char block[1 << 14];
  for (;;) {
    const ssize_t got = call().read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    bytes.append(block, static_cast<std::size_t>(got));
  }
}

}  // namespace

struct FileInPlace::State {
  Kind kind = Kind::file;
  int dir = -1;
  FileId dirId{};
  std::size_t limit = 0;  // the directory's file-name limit, 0: none
  bool known = false;     // the directory is open and its limit known
  std::string name;       // the file's name in dir
  std::string stem;       // the name its lock and temporaries are made from
  std::string lockName;   // "" where none fits
  std::string pattern;    // of the temporaries, "" where none fits
  LockFile lock;
  bool read = false;  // a file was read: the rename needs it still there
  FileId readId{};
  struct stat readStatus {};  // its owner, group and mode, which the replacement keeps

  ~State() {
    lock.release();  // removed while the directory is still open
    if (dir >= 0) call().close(dir);
  }

  bool leftover(const std::string& entry) const {
    return kind == Kind::header ? staged_names::isStagedTemporary(entry, stem, limit)
                                : staged_names::isFileTemporary(entry, stem, limit);
  }
};

FileInPlace::FileInPlace(const std::string& path, Kind kind) : state(std::make_unique<State>()) {
  State& s = *state;
  s.kind = kind;
  const std::string prefix = path.substr(0, path.size() - fs_path::name(path).size());
  s.stem = fs_path::name(path);
  s.name = kind == Kind::header ? s.stem + ivqr::ext : s.stem;
  filePath = prefix + s.name;
  s.dir = call().openDirectory(fs_path::directory(path).c_str());
  struct stat st;
  if (s.dir < 0 || call().fileStatus(s.dir, &st) != 0) return;
  s.dirId = idOf(st);
  const long nameMax = call().nameLimit(s.dir);
  if (nameMax < 0) return;  // a lock of another name than the other writers'
  s.limit = static_cast<std::size_t>(nameMax);
  s.known = !s.stem.empty();
  s.lockName = kind == Kind::header ? staged_names::lockName(s.stem, s.limit)
                                    : staged_names::fileLockName(s.stem, s.limit);
  s.pattern =
      staged_names::temporaryPattern(s.stem, kind == Kind::header ? ivqr::ext : "", s.limit);
  if (!s.lockName.empty()) lockFilePath = prefix + s.lockName;
}

FileInPlace::~FileInPlace() = default;

bool FileInPlace::opened() const { return state->known; }

FileInPlace::Locked FileInPlace::lock(const StagedOutput::InputFiles& untouchable) {
  State& s = *state;
  if (!s.known || s.lockName.empty()) return Locked::unmade;
  const auto usable = [&](const struct stat& st) {
    return untouchable.files.count(idOf(st)) == 0 &&
           untouchable.names.count({s.dirId, s.lockName}) == 0;
  };
  switch (s.lock.take(s.dir, s.lockName, usable)) {
    case LockFile::Result::taken:
      return Locked::taken;
    case LockFile::Result::held:
    case LockFile::Result::vanished:  // other runs took and ended it on every try
      return Locked::held;
    case LockFile::Result::unmade:
    case LockFile::Result::refused:
      break;
  }
  return Locked::unmade;
}

FileInPlace::Read FileInPlace::read(std::string& bytes) {
  State& s = *state;
  bytes.clear();
  if (!s.known) return Read::unreadable;
  // Never through a symlink (ELOOP), never waiting on a FIFO; what is checked and read
  // is the file opened.
  const int fd = call().openAt(s.dir, s.name.c_str());
  if (fd < 0) return errno == ELOOP ? Read::notRegular : Read::unreadable;
  struct stat st;
  Read result = Read::done;
  if (call().fileStatus(fd, &st) != 0)
    result = Read::unreadable;
  else if (!S_ISREG(st.st_mode))
    result = Read::notRegular;
  else if (!readAll(fd, bytes))
    result = Read::unreadable;
  call().close(fd);
  if (result != Read::done) return result;
  s.read = true;
  s.readId = idOf(st);
  s.readStatus = st;
  return result;
}

void FileInPlace::removeLeftovers(const StagedOutput::InputFiles& keep) {
  State& s = *state;
  if (!s.lock.held()) return;  // another run's temporaries may be in use
  std::vector<std::string> names;
  if (call().listDirectory(s.dir, &names) != 0) return;
  for (const std::string& entry : names) {
    if (!s.leftover(entry) || keep.names.count({s.dirId, entry}) != 0) continue;
    struct stat st;
    if (call().statusAt(s.dir, entry.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    // Another name of a file of keep's may go; its only name stays.
    if (keep.files.count(idOf(st)) != 0 && st.st_nlink <= 1) continue;
    call().unlinkAt(s.dir, entry.c_str());
  }
}

bool FileInPlace::isOneOf(const StagedOutput::InputFiles& files) const {
  const State& s = *state;
  if (!s.known) return false;
  if (files.names.count({s.dirId, s.name}) != 0) return true;
  struct stat st;
  if (call().statusAt(s.dir, s.name.c_str(), &st) != 0) return false;
  if (files.files.count(idOf(st)) != 0) return true;
  struct stat target;
  return S_ISLNK(st.st_mode) && call().statusThroughAt(s.dir, s.name.c_str(), &target) == 0 &&
         files.files.count(idOf(target)) != 0;
}

FileInPlace::Replaced FileInPlace::replace(const std::string& bytes,
                                           const StagedOutput::InputFiles& untouchable) {
  State& s = *state;
  if (!s.known || s.pattern.empty()) return Replaced::failed;
  // The file replaced keeps its 0777 bits, and its owner and group where the caller may
  // give them.
  struct stat old = s.readStatus;
  bool keep = s.read;
  if (!s.read) {
    if (call().statusAt(s.dir, s.name.c_str(), &old) == 0)
      keep = S_ISREG(old.st_mode);
    else if (errno != ENOENT)
      return Replaced::failed;
  }
  TemporaryFile file(s.dir, s.name);
  if (!writeReplacement(file, s.pattern, bytes, keep ? &old : nullptr)) return Replaced::failed;
  // The last look before the rename: the name still holds what was read, or is still
  // none of the files the caller must not replace.
  if (s.read ? !holdsFile(s.dir, s.name, s.readId) : isOneOf(untouchable)) return Replaced::changed;
  if (!file.place()) return Replaced::failed;
  return call().syncDirectoryAt(s.dir) == 0 ? Replaced::done : Replaced::unsynced;
}
