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

struct RunResult {
  int exitCode = -1;  // the exit status, or 128 + signal
  std::string out;
  std::string err;
};
// Runs program with args (no shell), capturing standard output and error.
RunResult run(const std::string& program, const std::vector<std::string>& args,
              const std::string& workdir = std::string());

}  // namespace testing_support

#endif  // VQR_TESTS_TEST_SUPPORT_H
