#include "datafile/staged_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "datafile/internal/lock_file.h"
#include "datafile/internal/output_name.h"
#include "datafile/internal/staged_names.h"
#include "datafile/internal/system_calls.h"
#include "datafile/internal/temporary_file.h"
#include "datafile/paths.h"
#include "datafile/vqr.h"

namespace {

system_calls::table& call() { return system_calls::calls(); }

StagedOutput::FileId idOf(const struct stat& st) { return {st.st_dev, st.st_ino}; }

}  // namespace

// One staged file: a temporary file for baseName + tail (".vqr" or ".N").
struct StagedOutput::Staged : TemporaryFile {
  Staged(int dir, const std::string& final, std::string pattern)
      : TemporaryFile(dir, final), pattern(std::move(pattern)) {}
  std::string pattern;  // of its temporary name
};

struct StagedOutput::Parked {
  std::string name;     // the old file's name in the output
  std::string parking;  // where the commit moves it
  FileId id{};          // the old file
};

StagedOutput::StagedOutput(const std::string& base)
    : base(base), dir(fs_path::directory(base)), baseName(fs_path::name(base)) {}

StagedOutput::~StagedOutput() {
  files.clear();  // each removes its temporary unless the commit placed it
  header.reset();
  for (const auto& left : leftBehind) removeParked(left.first, left.second);
  releaseLock();
  if (dirFd >= 0) call().close(dirFd);
}

bool StagedOutput::refuse(Refusal why, const std::string& name) {
  refused = why;
  refusedPath = name.empty() ? name : base.substr(0, base.size() - baseName.size()) + name;
  return false;
}

bool StagedOutput::checkName(int channels) {
  if (!readableOutputName(base)) return false;
  dirFd = call().openDirectory(dir.c_str());
  if (dirFd < 0) refusedError = errno;
  struct stat st;
  if (dirFd < 0 || call().fileStatus(dirFd, &st) != 0) return false;
  dirId = idOf(st);
  sticky = (st.st_mode & S_ISVTX) != 0;
  // A limit that cannot be had is not taken for none: a name of exactly the limit would
  // then be a lock file other than the one that the other writers take.
  const long nameMax = call().nameLimit(dirFd);
  if (nameMax < 0) return false;
  limit = static_cast<std::size_t>(nameMax);
  const std::size_t longestNumber = std::to_string(channels > 0 ? channels : 0).size();
  if (limit > 0 && (baseName.size() + std::string(ivqr::ext).size() > limit ||
                    (channels > 0 && baseName.size() + 1 + longestNumber > limit)))
    return false;
  lockFile = staged_names::lockName(baseName, limit);
  return !lockFile.empty() && !staged_names::temporaryPattern(baseName, ivqr::ext, limit).empty();
}

bool StagedOutput::inputUses(const std::string& name, const struct stat& st, bool leftover) const {
  if (untouchable.names.count({dirId, name}) != 0) return true;
  if (untouchable.files.count(idOf(st)) == 0) return false;
  // A file of one name is the input's under whatever name it is found here (a file
  // system may take a name in any case); another name of a file of several may go where
  // the caller allows it, and for a leftover (see InputFiles).
  return !(leftover || untouchable.linksMayGo) || st.st_nlink <= 1;
}

bool StagedOutput::untouched(const std::string& name, bool leftover) {
  if (untouchable.files.empty() && untouchable.names.empty()) return true;
  struct stat st;
  if (call().statusAt(dirFd, name.c_str(), &st) != 0) return errno == ENOENT;
  if (inputUses(name, st, leftover)) return false;
  // A symlink is replaced or removed itself, but the input may be read through it.
  if (!S_ISLNK(st.st_mode)) return true;
  struct stat target;
  if (call().statusThroughAt(dirFd, name.c_str(), &target) != 0)
    return errno == ENOENT || errno == ENOTDIR || errno == ELOOP || errno == EACCES;
  return untouchable.files.count(idOf(target)) == 0;
}

bool StagedOutput::prepare(int channels, const InputFiles& inputFiles) {
  untouchable = inputFiles;
  if (!checkName(channels)) return refuse(Refusal::name, "");
  // A directory under a final name would make a rename of the commit fail.
  std::vector<std::string> finals{baseName + ivqr::ext};
  for (int number = 1; number <= channels; ++number)
    finals.push_back(baseName + "." + std::to_string(number));
  for (const std::string& final : finals) {
    struct stat st;
    const bool there = call().statusAt(dirFd, final.c_str(), &st) == 0;
    if ((there && S_ISDIR(st.st_mode)) || (!there && errno != ENOENT))
      return refuse(Refusal::inTheWay, final);
  }
  finals.push_back(lockFile);
  for (const std::string& final : finals)
    if (!untouched(final)) return refuse(Refusal::untouchable, final);
  if (!takeLock()) return false;
  // What the commit will remove, and the leftovers removed now, under the lock.
  oldFiles = oldSampleFiles();
  for (const std::string& old : oldFiles)
    if (!untouched(old)) return refuse(Refusal::untouchable, old);
  const std::vector<std::string> left = leftovers();
  for (const std::string& name : left)
    if (!untouched(name, true)) return refuse(Refusal::untouchable, name);
  for (const std::string& name : left) call().unlinkAt(dirFd, name.c_str());
  refused = Refusal::none;
  refusedPath.clear();
  refusedError = 0;
  return true;
}

bool StagedOutput::takeLock() {
  lock = std::make_unique<LockFile>();
  errno = 0;  // a lock file that is no regular file sets none
  const auto usable = [this](const struct stat& st) { return !inputUses(lockFile, st, false); };
  switch (lock->take(dirFd, lockFile, usable)) {
    case LockFile::Result::taken:
      return true;
    case LockFile::Result::unmade:
      refusedError = errno;
      return refuse(Refusal::lockUnmade, lockFile);
    case LockFile::Result::refused:
      return refuse(Refusal::untouchable, lockFile);
    case LockFile::Result::held:
    case LockFile::Result::vanished:  // other runs took and ended it on every try
      break;
  }
  return refuse(Refusal::lockHeld, lockFile);
}

void StagedOutput::releaseLock() {
  if (lock) lock->release();
}

std::vector<std::string> StagedOutput::leftovers() const {
  std::vector<std::string> names, left;
  if (call().listDirectory(dirFd, &names) != 0) return left;
  for (const std::string& name : names)
    if (staged_names::isStagedTemporary(name, baseName, limit)) left.push_back(name);
  return left;
}

std::vector<std::string> StagedOutput::oldSampleFiles() const {
  std::vector<std::string> names;
  ivqr old;  // opened without waiting, and only when it is a regular file
  if (!old.open(base + ivqr::ext)) return names;
  // Only names of the form baseName.N in the output's directory are ours to remove: a
  // header may name any file. In a sticky directory, whose files only their owners may
  // remove, only the files of the header's owner: the header's writer chose the names.
  struct stat header;
  if (sticky && call().statusAt(dirFd, (baseName + ivqr::ext).c_str(), &header) != 0) return names;
  const std::string prefix = base.substr(0, base.size() - baseName.size()) + baseName + ".";
  for (int i = 0; i < old.Channels(); ++i) {
    const std::string& file = old.Chan(i)->File();
    if (file.compare(0, prefix.size(), prefix) != 0 ||
        !staged_names::isChannelTail(file.substr(prefix.size() - 1)))
      continue;
    const std::string name = file.substr(prefix.size() - baseName.size() - 1);
    struct stat st;
    if (sticky && (call().statusAt(dirFd, name.c_str(), &st) != 0 || st.st_uid != header.st_uid))
      continue;
    names.push_back(name);
  }
  return names;
}

std::unique_ptr<StagedOutput::Staged> StagedOutput::makeFile(const std::string& tail, mode_t mode) {
  auto file = std::make_unique<Staged>(dirFd, baseName + tail,
                                       staged_names::temporaryPattern(baseName, tail, limit));
  bool withoutName;
  {
    const std::lock_guard<std::mutex> hold(staging);
    withoutName = unnamed;
  }
  const bool made = file->make(file->pattern, mode, withoutName);
  if (!withoutName) {
    const std::lock_guard<std::mutex> hold(staging);
    unnamed = false;  // this file system has none: named ones from now on
  }
  return made ? std::move(file) : nullptr;
}

bool StagedOutput::isOurs(const std::string& name, const FileId& id) const {
  return holdsFile(dirFd, name, id);
}

bool StagedOutput::removeOurs(const std::string& name, const FileId& id) const {
  return removeIfHolds(dirFd, name, id);
}

bool StagedOutput::stageable(const std::string& final) {
  return final.compare(0, baseName.size(), baseName) == 0 &&
         staged_names::isChannelTail(final.substr(baseName.size())) && untouched(final);
}

bool StagedOutput::removeParked(const std::string& name, const FileId& id) const {
  // An old file may be a symlink, which goes itself; its target is never touched.
  struct stat st;
  return call().statusAt(dirFd, name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && idOf(st) == id &&
         call().unlinkAt(dirFd, name.c_str()) == 0;
}

StagedOutput::Staging StagedOutput::stage(chan& target, std::uint64_t bytes, mode_t permissions) {
  const std::string final = fs_path::name(target.File());
  if (!stageable(final)) return Staging::failed;
  std::unique_ptr<Staged> made = makeFile(final.substr(baseName.size()), permissions & 0777);
  if (!made) return Staging::failed;
  Staged& file = *made;
  {
    const std::lock_guard<std::mutex> hold(staging);
    files[&target] = std::move(made);
  }
  // The channel writes through the descriptor that made the file, never by a name.
  if (target.Staged(file.fd()).open() != 0) return Staging::failed;
  if (bytes > 0 && call().reserve(file.fd(), static_cast<off_t>(bytes)) != 0 &&
      (errno == ENOSPC || errno == EDQUOT))
    return Staging::noRoom;  // any other failure: no reservation, writing goes on
  return Staging::ready;
}

StagedOutput::Linking StagedOutput::link(chan& target, const chan& source) {
  return linkFile(target, source, nullptr);
}

StagedOutput::Linking StagedOutput::link(chan& target, const chan& source, const FileId& expected) {
  return linkFile(target, source, &expected);
}

StagedOutput::Linking StagedOutput::linkFile(chan& target, const chan& source,
                                             const FileId* expected) {
  const std::string final = fs_path::name(target.File());
  if (!stageable(final) || target.Samples() != 0 || target.Code() != source.Code() ||
      !vqr_code::stored(source.Code()))
    return Linking::failed;
  // The file that source reads, held open so that the link is made to it and to no
  // file put under its name meanwhile; never waiting on a FIFO.
  const int fd = call().openToLink(source.File().c_str());
  if (fd < 0) return Linking::failed;
  struct stat st;
  const std::int64_t bytes = std::int64_t(source.Samples()) * chan::lSize[source.Code()];
  // Only the file that source checked and read, never one put under its name since.
  FileId checked;
  if (call().fileStatus(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      (source.FirstFile(checked) && checked != idOf(st))) {
    call().close(fd);
    return Linking::failed;
  }
  if (st.st_size != bytes || (expected != nullptr && idOf(st) != *expected)) {
    call().close(fd);
    return Linking::refused;  // a longer file, or another: its stored samples are copied
  }
  auto made = std::make_unique<Staged>(
      dirFd, final, staged_names::temporaryPattern(baseName, final.substr(baseName.size()), limit));
  if (made->pattern.empty() || !made->link(fd, idOf(st), made->pattern)) {
    const bool refusedLink =
        !made->pattern.empty() && (errno == EXDEV || errno == EPERM || errno == ENOENT);
    call().close(fd);
    return refusedLink ? Linking::refused : Linking::failed;
  }
  {
    const std::lock_guard<std::mutex> hold(staging);
    files[&target] = std::move(made);
  }
  return target.adopt(source.Samples()) ? Linking::linked : Linking::failed;
}

bool StagedOutput::narrow(chan& target, mode_t permissions) {
  Staged* file = nullptr;
  {
    const std::lock_guard<std::mutex> hold(staging);
    const auto found = files.find(&target);
    if (found != files.end()) file = found->second.get();
  }
  struct stat st;
  if (file == nullptr || file->fd() < 0 || call().fileStatus(file->fd(), &st) != 0) return false;
  const mode_t now = st.st_mode & 0777;
  // What the file has already lost to the umask or to an earlier source stays lost.
  return (now & permissions) == now || call().changeMode(file->fd(), now & permissions) == 0;
}

bool StagedOutput::finish(chan& target) {
  const bool written = target.closeFile() <= 0;
  Staged* file = nullptr;
  {
    const std::lock_guard<std::mutex> hold(staging);
    const auto found = files.find(&target);
    if (found != files.end()) file = found->second.get();
  }
  if (file == nullptr) return written;  // not staged: nothing more to do
  // The samples reach the disk before the header that describes them is written: a
  // crash after the commit then finds them whole. Synced here, on the thread that wrote
  // them, so that the channels' syncs overlap (a linked file too: its data may be as new).
  const bool synced = !written || file->fd() < 0 || call().fdatasync(file->fd()) == 0;
  return file->close(file->pattern) && written && synced;
}

bool StagedOutput::headerAccepted(const std::string& text) const {
  std::istringstream in(text);
  ivqr check;
  return check.open(base + ivqr::ext, in);  // as a reader opening the header names it
}

bool StagedOutput::park(const std::string& name, std::vector<Parked>& parked) {
  struct stat st;
  if (call().statusAt(dirFd, name.c_str(), &st) != 0) return errno == ENOENT;
  // A directory cannot be parked on a file: one under a name that the new output takes
  // fails that rename (and the commit is undone); one under a name it lacks stays.
  if (S_ISDIR(st.st_mode)) return true;
  if (!untouched(name)) return false;
  // An empty file of ours for the old one to be renamed onto: rename never replaces a
  // directory with a file, and a name that someone else took meanwhile is not ours.
  std::string parking =
      staged_names::temporaryPattern(baseName, name.substr(baseName.size()), limit);
  const int fd = system_calls::createUniqueAt(dirFd, parking, 0600);
  if (fd < 0) return false;
  struct stat made;
  const bool known = call().fileStatus(fd, &made) == 0;
  if (known) leftBehind.emplace_back(parking, idOf(made));
  if (call().close(fd) != 0 || !known) return false;
  parked.push_back({name, parking, idOf(st)});
  return true;
}

DropChannelsOnExit::~DropChannelsOnExit() { output.clear_chans(); }

void StagedOutput::undo(const std::vector<std::pair<std::string, std::string>>& renamed) {
  for (auto done = renamed.rbegin(); done != renamed.rend(); ++done)
    call().renameAt(dirFd, done->second.c_str(), done->first.c_str());
}

bool StagedOutput::commit(vqr& output) { return commitWith(output, -1); }

bool StagedOutput::commit(vqr& output, mode_t permissions) {
  return commitWith(output, static_cast<int>(permissions & 0777));
}

// Where the commit moves each old file: the header's parking first, then those of the
// sample files that the new output lacks, then one per sample file that a new one
// replaces.
struct StagedOutput::Parking {
  std::vector<Parked> parked;
  std::size_t headerParked = 0;       // parked[0, headerParked): the old header, if any
  std::size_t lackedParked = 0;       // parked[headerParked, lackedParked): the lacked files
  std::vector<std::size_t> parkedAt;  // per file placed: index in parked + 1, 0: none
};

bool StagedOutput::stagedOf(vqr& output, std::vector<Staged*>& placing) {
  bool finished = true;
  for (int i = 0; i < output.Channels(); ++i) {
    const auto found = files.find(output.Chan(i));
    if (found == files.end()) continue;
    finished = finish(*found->first) && finished;
    placing.push_back(found->second.get());
  }
  return finished;
}

bool StagedOutput::writeHeader(const std::string& text, int permissions) {
  // It is synced here and not before the samples, though its content is known from the
  // start: every sync ends in a flush of the disk's write cache, which after a large
  // output waits for the sample data that the kernel has sent meanwhile, whatever file
  // is synced. Synced early, the header would only move that wait to the directory's
  // sync below.
  const std::string headerName = baseName + ivqr::ext;
  header = makeFile(ivqr::ext, permissions >= 0 ? static_cast<mode_t>(permissions) : fromNoFile);
  if (!header) return false;
  // Without permissions of its own, the replaced header's, if there is one.
  if (permissions < 0) {
    struct stat old;
    if (call().statusAt(dirFd, headerName.c_str(), &old) == 0) {
      // A file system without permissions still takes the header.
      if (S_ISREG(old.st_mode)) (void)call().changeMode(header->fd(), old.st_mode & 07777);
    } else if (errno != ENOENT) {
      return false;
    }
  }
  bool written = header->writeSynced(text);
  written = header->close(header->pattern) && written;
  return written;
}

bool StagedOutput::stillOurs(const std::vector<Staged*>& placing,
                             std::vector<std::string>& removed) {
  std::set<std::string> finals;
  for (const Staged* file : placing) {
    if (!file->isAt(file->temporary())) return false;
    finals.insert(file->final());
  }
  if (!header->isAt(header->temporary())) return false;
  for (const std::string& file : oldFiles) {
    if (finals.count(file) != 0) continue;
    if (!untouched(file)) return false;
    removed.push_back(file);
  }
  return true;
}

bool StagedOutput::parkOld(const std::vector<Staged*>& placing,
                           const std::vector<std::string>& removed, Parking& parking) {
  if (!park(baseName + ivqr::ext, parking.parked)) return false;
  parking.headerParked = parking.parked.size();
  for (const std::string& file : removed)
    if (!park(file, parking.parked)) return false;
  parking.lackedParked = parking.parked.size();
  for (const Staged* file : placing) {
    const std::size_t before = parking.parked.size();
    if (!park(file->final(), parking.parked)) return false;
    parking.parkedAt.push_back(parking.parked.size() > before ? parking.parked.size() : 0);
  }
  return true;
}

bool StagedOutput::placeAll(const std::vector<Staged*>& placing, const Parking& parking) {
  const std::vector<Parked>& parked = parking.parked;
  std::vector<std::pair<std::string, std::string>> renamed;  // from, to
  const auto move = [&](const std::string& from, const std::string& to) {
    if (call().renameAt(dirFd, from.c_str(), to.c_str()) != 0) return false;
    renamed.emplace_back(from, to);
    return true;
  };
  const auto place = [&](Staged& file) {
    if (!file.place()) return false;
    renamed.emplace_back(file.temporary(), file.final());
    return file.isAt(file.final());
  };
  bool moved = parking.headerParked == 0 || move(baseName + ivqr::ext, parked.front().parking);
  for (std::size_t i = parking.headerParked; moved && i < parking.lackedParked; ++i)
    moved = move(parked[i].name, parked[i].parking);
  for (std::size_t i = 0; moved && i < placing.size(); ++i) {
    Staged& file = *placing[i];
    const std::size_t at = parking.parkedAt[i];
    moved = (at == 0 || move(file.final(), parked[at - 1].parking)) && place(file);
  }
  moved = moved && place(*header);
  if (moved) return true;
  undo(renamed);
  for (Staged* file : placing) file->unplace();
  header->unplace();
  return false;
}

void StagedOutput::removeOld(const std::vector<Parked>& parked) {
  std::vector<std::pair<std::string, FileId>> left;
  for (const Parked& p : parked)
    if (!removeParked(p.parking, p.id)) left.emplace_back(p.parking, p.id);
  leftBehind.swap(left);
}

bool StagedOutput::commitWith(vqr& output, int permissions) {
  std::ostringstream text;
  output.wrs(text, vqr_header::text);
  // The staged files of the output's channels, in their order; a file staged for a
  // channel that the output no longer has is not committed, and goes at the end.
  std::vector<Staged*> placing;
  const bool finished = stagedOf(output, placing);
  output.clear_chans();  // every write was checked
  if (!text || !finished || dirFd < 0) return false;
  const std::string header = text.str();
  // A header that no reader accepts is never put in place of a good one.
  if (!headerAccepted(header)) return false;

  // What can still fail is done before the old output is touched: the new header is
  // written whole and reaches the disk under its temporary name.
  if (!writeHeader(header, permissions)) return false;
  // Every file to rename is still the one this run made, and every old file it replaces
  // or removes is not one of the caller's.
  std::vector<std::string> removed;
  if (!stillOurs(placing, removed)) return false;
  Parking parking;
  if (!parkOld(placing, removed, parking)) return false;

  // From here a kill leaves no header rather than the old one over new samples or over
  // missing ones; a failure renames back what was renamed.
  if (!placeAll(placing, parking)) return false;

  // The old files go once the new header is in place; all of them are parked, so that a
  // kill now leaves only temporary names, which the next run removes. One that cannot go
  // now is tried again at the end.
  removeOld(parking.parked);
  // In place, but reported when the renames may not survive a crash.
  return call().syncDirectoryAt(dirFd) == 0;
}

StagedOutput::InputFiles filesOf(const ivqr& file) {
  StagedOutput::InputFiles found;
  const auto add = [&found](std::string path) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) found.files.insert(idOf(st));
    // Every name the path goes through to its file: its own, and those of the symlinks
    // that it leads through (as many as the kernel follows).
    for (int link = 0; link <= 40; ++link) {
      const std::string dir = fs_path::directory(path);
      const std::string name = fs_path::name(path);
      struct stat dirStatus;
      if (name.empty() || ::stat(dir.c_str(), &dirStatus) != 0) return;
      found.names.insert({idOf(dirStatus), name});
      if (::lstat(path.c_str(), &st) != 0) return;
      found.files.insert(idOf(st));
      if (!S_ISLNK(st.st_mode)) return;
      std::string target(static_cast<std::size_t>(st.st_size) + 1, '\0');
      const ssize_t size = ::readlink(path.c_str(), &target[0], target.size());
      if (size <= 0 || static_cast<std::size_t>(size) >= target.size()) return;
      target.resize(static_cast<std::size_t>(size));
      path = target[0] == '/' ? target : dir + "/" + target;  // relative to the link's directory
    }
  };
  add(file.File() + ivqr::ext);
  for (int i = 0; i < file.Channels(); ++i) add(file.Chan(i)->File());
  return found;
}

bool isFileOf(const ivqr& file, const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && filesOf(file).files.count(idOf(st)) != 0;
}
