// Small helpers shared by the tests: scratch directories, whole-file I/O, running programs.
#ifndef VQR_TESTS_TEST_SUPPORT_H
#define VQR_TESTS_TEST_SUPPORT_H

#include <string>
#include <vector>

namespace testing_support {

// A fresh directory under the system's temporary directory, removed with its contents.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return dir; }
  // path() + "/" + name
  std::string operator/(const std::string& name) const { return dir + "/" + name; }

 private:
  std::string dir;
};

void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);  // "" when missing
bool fileExists(const std::string& path);
std::vector<unsigned char> bytesOf(const std::string& text);
// Every name in dir, sorted (a missing dir throws, failing the test).
std::vector<std::string> namesIn(const std::string& dir);
// The names in dir, sorted, that only a running or stopped write leaves: staged
// temporaries (".tmp" and six letters after the final name) and lock files (".lock").
std::vector<std::string> temporariesIn(const std::string& dir);
// The length that the [info] section of the header base.vqr states; -1 when it states none.
long long infoLength(const std::string& base);

// While it lives, the calling thread (and what it starts) may run only on the first CPU
// of its affinity mask; the mask is restored at the end.
class FirstCpuOnly {
 public:
  FirstCpuOnly();
  ~FirstCpuOnly();
  FirstCpuOnly(const FirstCpuOnly&) = delete;
  FirstCpuOnly& operator=(const FirstCpuOnly&) = delete;
  bool ok() const { return cut; }

 private:
  unsigned char before[128];  // a cpu_set_t
  bool cut = false;
};

// Everything that can be read from fd until its end (or, non-blocking, until it is empty).
std::string readAll(int fd);

struct RunResult {
  int exitCode = -1;  // the exit status, or 128 + signal
  std::string out;
  std::string err;
};
// The words that start a program of this build: the program alone, or on a cross build
// the emulator that runs the target's programs (CMAKE_CROSSCOMPILING_EMULATOR) before it.
std::vector<std::string> commandFor(const std::string& program);
// Whether this build's programs run under an emulator (a cross build).
bool emulated();

// Runs command (its first word a host program's path; no shell), capturing standard output
// and error.
RunResult runCommand(const std::vector<std::string>& command,
                     const std::string& workdir = std::string());
// Runs program, a program of this build, with args: runCommand(commandFor(program) + args).
RunResult run(const std::string& program, const std::vector<std::string>& args,
              const std::string& workdir = std::string());
// Runs program with args as run does, through the shell after `ulimit LIMIT` ("-v 102400",
// "-n 64", "-f 1"), so that the limit holds the program and not the test.
RunResult runUnderLimit(const std::string& limit, const std::string& program,
                        const std::vector<std::string>& args,
                        const std::string& workdir = std::string());

}  // namespace testing_support

#endif  // VQR_TESTS_TEST_SUPPORT_H
