#include "datafile/staged_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <set>
#include <sstream>

#include "datafile/internal/output_name.h"
#include "datafile/system_calls.h"
#include "datafile/vqr.h"

namespace {

constexpr char temporarySuffix[] = ".tmpXXXXXX";
constexpr std::size_t suffixLength = sizeof temporarySuffix - 1;
constexpr std::size_t randomLength = 6;  // the X of the suffix
// An old sample file from this size on is parked before the commit replaces it (see
// StagedOutput::parkings); a smaller one is freed quickly enough by the rename itself.
constexpr long long parkFrom = 1 << 20;

bool isRandomChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool allDigits(const std::string& text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

bool isDirectory(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A new file under pattern (ending in the six X of temporarySuffix), made by this call
// alone: it never opens an existing file or follows a symlink. The mode is 0666 less the
// umask, as for any new file. Returns the descriptor and the name, or -1.
int createTemporary(std::string& name, const std::string& pattern) {
  name = pattern;
  return system_calls::createUnique(name, 0666);
}

std::size_t nameLimit(const std::string& dir) {
  const long limit = ::pathconf(dir.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : 0;
}

}  // namespace

bool isStagedTemporary(const std::string& name, const std::string& baseName, std::size_t limit) {
  if (name.size() <= suffixLength) return false;
  const std::size_t stem = name.size() - suffixLength;
  const std::size_t tmpLength = suffixLength - randomLength;  // ".tmp"
  if (name.compare(stem, tmpLength, temporarySuffix, tmpLength) != 0) return false;
  for (std::size_t i = name.size() - randomLength; i < name.size(); ++i)
    if (!isRandomChar(name[i])) return false;
  // What is left is a final name (base.vqr or base.N), or where fittingName shortened it
  // to the limit, the beginning of one.
  const std::string final = name.substr(0, stem);
  const bool shortened = limit > 0 && name.size() == limit;
  if (final.compare(0, baseName.size(), baseName) != 0)
    return shortened && baseName.compare(0, final.size(), final) == 0;
  const std::string rest = final.substr(baseName.size());
  const std::string header = ivqr::ext;
  if (rest == header || (rest.size() > 1 && rest[0] == '.' && allDigits(rest, 1))) return true;
  if (!shortened) return false;
  return rest.empty() || header.compare(0, rest.size(), rest) == 0 ||
         (rest[0] == '.' && allDigits(rest, 1));
}

StagedOutput::StagedOutput(const std::string& base) : base(base), dir(outputDir(base)) {}

StagedOutput::~StagedOutput() {
  for (const auto& staged : descriptors) ::close(staged.second);
  if (!committed) {
    for (const auto& sample : samples) ::unlink(sample.first.c_str());
    if (!headerTemporary.empty()) ::unlink(headerTemporary.c_str());
  }
  for (const std::string& file : parkedFiles) ::unlink(file.c_str());
  if (lockFd >= 0) {
    // Removed while still held, so that a run that opened it meanwhile finds it gone.
    ::unlink(lockPath.c_str());
    ::close(lockFd);
  }
}

bool StagedOutput::prepare(int channels) {
  refused = Refusal::name;
  if (!readableOutputName(base)) return false;
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  const std::size_t limit = nameLimit(dir);
  const std::size_t nameSize = outputFileName(base).size();
  const std::size_t longestNumber = std::to_string(channels > 0 ? channels : 0).size();
  if (limit > 0 && (nameSize + std::string(ivqr::ext).size() > limit ||
                    (channels > 0 && nameSize + 1 + longestNumber > limit)))
    return false;
  // A directory under a final name would make a rename of the commit fail after the old
  // header is gone.
  refused = Refusal::inTheWay;
  refusedPath = base + ivqr::ext;
  if (isDirectory(refusedPath)) return false;
  for (int number = 1; number <= channels; ++number) {
    refusedPath = base + "." + std::to_string(number);
    if (isDirectory(refusedPath)) return false;
  }
  takeLock();
  if (lockFd < 0) {
    refusedPath = lockPath;
    return false;
  }
  refused = Refusal::none;
  refusedPath.clear();
  removeLeftovers();
  return true;
}

void StagedOutput::takeLock() {
  lockPath = fittingName(base + ivqr::ext, ".lock");
  // A run that ends removes its lock file; one that opened it just before then holds a
  // file no longer named, and tries the new one.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Read-only is enough for flock, and works on a lock file that another user made.
    const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      refused = Refusal::lockUnmade;
      return;
    }
    refused = Refusal::lockHeld;  // unless it is taken below
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK) refused = Refusal::lockUnmade;
      ::close(fd);
      return;
    }
    struct stat held, named;
    if (::fstat(fd, &held) == 0 && ::lstat(lockPath.c_str(), &named) == 0 &&
        sameFile(held, named)) {
      lockFd = fd;
      return;
    }
    ::close(fd);
  }
}

void StagedOutput::removeLeftovers() const {
  DIR* entries = ::opendir(dir.c_str());
  if (entries == nullptr) return;
  const std::string baseName = outputFileName(base);
  const std::size_t limit = nameLimit(dir);
  const std::string prefix = base.find('/') == std::string::npos ? "" : dir + "/";
  while (const dirent* entry = ::readdir(entries)) {
    const std::string name = entry->d_name;
    if (isStagedTemporary(name, baseName, limit)) ::unlink((prefix + name).c_str());
  }
  ::closedir(entries);
}

StagedOutput::Staging StagedOutput::stage(chan& target, std::uint64_t bytes) {
  const std::string final = target.File();
  std::string temporary;
  const int fd = createTemporary(temporary, fittingName(final, temporarySuffix));
  if (fd < 0) return Staging::failed;
  {
    const std::lock_guard<std::mutex> hold(staging);
    samples.emplace_back(temporary, final);
  }
  {
    const std::lock_guard<std::mutex> hold(staging);
    descriptors[&target] = fd;
  }
  // The channel writes through the descriptor that made the file, never by its name.
  if (target.Staged(fd).open() != 0) return Staging::failed;
  if (bytes > 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes)) != 0 &&
      (errno == ENOSPC || errno == EDQUOT))
    return Staging::noRoom;  // any other failure: no reservation, writing goes on
  return Staging::ready;
}

bool StagedOutput::finish(chan& target) {
  const bool written = target.closeFile() <= 0;
  int fd = -1;
  {
    const std::lock_guard<std::mutex> hold(staging);
    const auto found = descriptors.find(&target);
    if (found == descriptors.end()) return written;
    fd = found->second;
    descriptors.erase(found);
  }
  return ::close(fd) == 0 && written;
}

std::vector<std::string> StagedOutput::replacedSampleFiles() const {
  std::vector<std::string> files;
  struct stat st;
  // Only a regular header is read: a FIFO there would block the run.
  if (::stat((base + ivqr::ext).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return files;
  ivqr old;
  if (!old.open(base + ivqr::ext)) return files;
  // Only names of the form base.N are ours to remove: a header may name any file.
  const std::string prefix = base + ".";
  // A set, so that replacing an output of many channels costs no time quadratic in them.
  std::set<std::string> kept;
  for (const auto& sample : samples) kept.insert(sample.second);
  for (int i = 0; i < old.Channels(); ++i) {
    const std::string& file = old.Chan(i)->File();
    if (file.size() <= prefix.size() || file.compare(0, prefix.size(), prefix) != 0 ||
        !allDigits(file, prefix.size()) || kept.count(file) != 0)
      continue;
    files.push_back(file);
  }
  return files;
}

bool StagedOutput::commit(vqr& output) {
  system_calls::table& call = system_calls::calls();
  const std::string header = base + ivqr::ext;
  std::ostringstream text;
  output.wrs(text, vqr_header::text);
  bool finished = true;
  while (!descriptors.empty()) finished = finish(*descriptors.begin()->first) && finished;
  output.clear_chans();  // every write was checked
  if (!text || !finished) return false;
  const std::vector<std::string> replaced = replacedSampleFiles();

  // What can still fail is done before the old output is touched: the new header is
  // written whole and reaches the disk under its temporary name.
  // It is synced here and not before the samples, though its content is known from the
  // start: every sync ends in a flush of the disk's write cache, which after a large
  // output waits for the sample data that the kernel has sent meanwhile, whatever file
  // is synced. Synced early, the header would only move that wait to the directory's
  // sync below.
  const int fd = createTemporary(headerTemporary, fittingName(header, temporarySuffix));
  if (fd < 0) return false;
  struct stat old;
  if (::stat(header.c_str(), &old) == 0) (void)::fchmod(fd, old.st_mode & 07777);
  bool written = system_calls::writeAll(fd, text.str()) && call.fsync(fd) == 0;
  written = call.close(fd) == 0 && written;
  if (!written) return false;

  const std::vector<std::string> parked = parkings();

  // From here a kill leaves no header rather than the old one over new samples.
  if (call.unlink(header.c_str()) != 0 && errno != ENOENT) return false;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto& sample = samples[i];
    if (!parked[i].empty() && call.rename(sample.second.c_str(), parked[i].c_str()) != 0 &&
        errno != ENOENT)
      return false;
    if (call.rename(sample.first.c_str(), sample.second.c_str()) != 0) return false;
  }
  if (call.rename(headerTemporary.c_str(), header.c_str()) != 0) return false;
  committed = true;
  // The old sample files go once the new header is in place.
  for (const std::string& file : replaced) call.unlink(file.c_str());
  std::vector<std::string> left;  // for the destructor to try again
  for (const std::string& file : parkedFiles)
    if (call.unlink(file.c_str()) != 0) left.push_back(file);
  parkedFiles.swap(left);
  // In place, but reported when the renames may not survive a crash.
  return call.syncDirectory(dir.c_str()) == 0;
}

std::vector<std::string> StagedOutput::parkings() {
  std::vector<std::string> parked(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const std::string& final = samples[i].second;
    struct stat st;
    if (::lstat(final.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
        st.st_size < parkFrom)
      continue;
    std::string name;
    const int fd = createTemporary(name, fittingName(final, temporarySuffix));
    if (fd < 0) continue;  // then the rename replaces the old file itself
    system_calls::calls().close(fd);
    parked[i] = name;
    parkedFiles.push_back(name);
  }
  return parked;
}
