#include "vqrdump/sample_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <ostream>

namespace vqrdump {

std::string sampleFileProblem(const chan& c) {
  if (c.Samples() <= 0) return "";
  struct stat info;
  if (stat(c.File().c_str(), &info) != 0)
    return errno == ENOENT || errno == ENOTDIR ? "missing" : "not readable";
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  if (!std::ifstream(c.File(), std::ios::binary)) return "not readable";
  // The "txt" code stores nothing that has a size.
  if (vqr_code::stored(c.Code())) {
    const long long needed = static_cast<long long>(c.Samples()) * chan::lSize[c.Code()];
    if (static_cast<long long>(info.st_size) < needed) return "shorter than the header says";
  }
  return "";
}

bool isFileOf(const ivqr& file, const std::string& path) {
  struct stat target;
  if (stat(path.c_str(), &target) != 0) return false;
  const auto same = [&](const std::string& name) {
    struct stat info;
    return stat(name.c_str(), &info) == 0 && info.st_dev == target.st_dev &&
           info.st_ino == target.st_ino;
  };
  if (same(file.File() + ivqr::ext)) return true;
  for (int i = 0; i < file.Channels(); ++i)
    if (same(file.Chan(i)->File())) return true;
  return false;
}

std::string channelProblemLine(const ivqr& file, const chan& c, const std::string& reason) {
  return "vqrdump: " + file.File() + ": channel " + std::to_string(c.Channel()) + ": " + reason;
}

int reportSampleFiles(const ivqr& file, const std::vector<int>& chosen, std::ostream& err) {
  int problems = 0;
  std::vector<bool> seen(static_cast<std::size_t>(file.Channels()));
  for (int index : chosen) {
    // A channel chosen twice is reported once.
    if (seen[static_cast<std::size_t>(index)]) continue;
    seen[static_cast<std::size_t>(index)] = true;
    const chan& c = *file.Chan(index);
    const std::string reason = sampleFileProblem(c);
    if (reason.empty()) continue;
    err << channelProblemLine(file, c, reason) << '\n';
    ++problems;
  }
  return problems;
}

}  // namespace vqrdump
