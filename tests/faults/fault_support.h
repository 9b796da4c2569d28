// Helpers of the fault tests: input data files made through the library, checksums of
// files, and running vqr2sec as a child process that can be limited or killed.
#ifndef VQR_TESTS_FAULTS_FAULT_SUPPORT_H
#define VQR_TESTS_FAULTS_FAULT_SUPPORT_H

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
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
#include "support/test_support.h"

namespace faults {

struct InputChannel {
  int code;  // index into chan::cod
  std::vector<double> values;
};

// Writes the data file base (base.vqr, base.1, base.2, ...) with one channel per entry,
// numbered from 1, starting on 1 January 2000.
inline bool makeInput(const std::string& base, long long samplingUs,
                      const std::vector<InputChannel>& channels) {
  vqr file;
  file.create(base);
  file.Date(DT::date(std::string("1 jan 2000 0:0:0"))).Sampling(DT::time(samplingUs));
  int longest = 0;
  for (std::size_t i = 0; i < channels.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    chan* c = file.add(number, channels[i].code, 0);
    if (c == nullptr) return false;
    c->Name("ch" + std::to_string(number)).Unit("V");
    const int n = static_cast<int>(channels[i].values.size());
    if (n > 0 && file.write(number, n, channels[i].values.data()) != 0) return false;
    longest = std::max(longest, n);
  }
  file.Length(longest);
  return file.close(vqr_header::text);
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

// Starts vqr2sec on args with standard input and output on /dev/null and standard error
// into errPath (or /dev/null). A positive fileSizeLimit is set as RLIMIT_FSIZE, with
// SIGXFSZ ignored so that a write beyond it fails (EFBIG) instead of killing the process;
// root is held to that limit as well. Returns the child's pid, or -1.
inline pid_t startTool(const std::vector<std::string>& args, const std::string& errPath = "",
                       long long fileSizeLimit = 0) {
  std::vector<std::string> text = testing_support::commandFor(VQR2SEC_PATH);
  text.insert(text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : text) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  // The child: only async-signal-safe calls until exec.
  const int null = ::open("/dev/null", O_RDWR);
  const int err =
      errPath.empty() ? null : ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (null < 0 || err < 0) ::_exit(126);
  ::dup2(null, 0);
  ::dup2(null, 1);
  ::dup2(err, 2);
  if (fileSizeLimit > 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit;
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(fileSizeLimit);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
  }
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

// The exit status of a child, or 128 + the signal that ended it.
inline int waitFor(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace faults

#endif  // VQR_TESTS_FAULTS_FAULT_SUPPORT_H
