// Helpers of the fault tests: input data files made through the library, checksums of
// files, and running vqr2sec as a child process that can be limited or killed.
#ifndef VQR_TESTS_FAULTS_FAULT_SUPPORT_H
#define VQR_TESTS_FAULTS_FAULT_SUPPORT_H

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "datafile/vqr.h"
#include "support/data_files.h"
#include "support/program_runs.h"
#include "support/test_support.h"

namespace faults {

struct InputChannel {
  int code;  // vqr_code
  std::vector<double> values;
};

// Writes the data file base (base.vqr, base.1, base.2, ...) with one channel per entry,
// numbered from 1 and named "chN" in volts, starting on 1 January 2000.
inline bool makeInput(const std::string& base, long long samplingUs,
                      const std::vector<InputChannel>& channels) {
  std::vector<data_files::Channel> made;
  for (std::size_t i = 0; i < channels.size(); ++i)
    made.push_back({channels[i].code, 0, channels[i].values, "ch" + std::to_string(i + 1), "V"});
  return data_files::write(base, made, {}, samplingUs);
}

// FNV-1a over the bytes of the files, in order, with each file's size mixed in so that
// bytes moving from one file to the next are noticed.
inline std::uint64_t checksum(const std::vector<std::string>& paths) {
  std::uint64_t h = 14695981039346656037ull;
  auto mix = [&h](const unsigned char* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  };
  std::vector<unsigned char> block(1 << 16);
  for (const std::string& path : paths) {
    // Only a regular file has bytes to compare; anything else counts by its kind alone.
    struct stat st;
    const bool exists = ::lstat(path.c_str(), &st) == 0;
    unsigned char kind = exists ? static_cast<unsigned char>(1 + (st.st_mode >> 12)) : 0;
    mix(&kind, 1);
    if (!exists || !S_ISREG(st.st_mode)) continue;
    std::ifstream in(path, std::ios::binary);
    std::uint64_t size = 0;
    while (in.read(reinterpret_cast<char*>(block.data()),
                   static_cast<std::streamsize>(block.size())) ||
           in.gcount() > 0) {
      mix(block.data(), static_cast<std::size_t>(in.gcount()));
      size += static_cast<std::uint64_t>(in.gcount());
    }
    unsigned char sizeBytes[8];
    for (int b = 0; b < 8; ++b) sizeBytes[b] = static_cast<unsigned char>(size >> (8 * b));
    mix(sizeBytes, 8);
  }
  return h;
}

inline bool isDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Starts vqr2sec on args in the current directory as program_runs::start does.
inline pid_t startTool(const std::vector<std::string>& args, const std::string& errPath = "",
                       long long fileSizeLimit = 0, int* stdoutPipe = nullptr) {
  return program_runs::start(VQR2SEC_PATH, args, "", fileSizeLimit, errPath, stdoutPipe);
}

// The exit status of a child, or 128 + the signal that ended it.
using program_runs::waitFor;

// Waits up to timeoutSeconds for the child to end and returns what waitFor returns; past
// that the child is killed and the result is -2. The polling only bounds the wait: the
// child's end is what it waits for.
inline int waitWithin(pid_t pid, int timeoutSeconds) {
  for (long waited = 0; waited < timeoutSeconds * 1000L; waited += 5) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
      return -1;
    }
    if (done < 0) return -1;
    ::usleep(5000);
  }
  ::kill(pid, SIGKILL);
  waitFor(pid);
  return -2;
}

// Reads fd (a run's standard output) until text has come, adding what it read to seen.
// False at the end of the output or after timeoutSeconds.
inline bool awaitText(int fd, const std::string& text, int timeoutSeconds, std::string& seen) {
  char block[4096];
  for (int waited = 0; seen.find(text) == std::string::npos;) {
    pollfd ready{fd, POLLIN, 0};
    const int events = ::poll(&ready, 1, 1000);
    if (events == 0 && ++waited >= timeoutSeconds) return false;
    if (events <= 0) continue;
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got <= 0) return false;
    seen.append(block, static_cast<std::size_t>(got));
  }
  return true;
}

}  // namespace faults

#endif  // VQR_TESTS_FAULTS_FAULT_SUPPORT_H
