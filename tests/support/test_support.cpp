/*
 * Gives the tests scratch directories, whole-file reads and writes, directory listings, a one-CPU
 * affinity guard and child processes whose status and output come back in one RunResult. run and
 * runUnderLimit only build a list of words, in which commandFor puts any emulator before the
 * program. Both then end in runCommand, which spawns the child, waits for it and reads its
 * captured output back from files in its own TempDir. A non-empty workdir changes the directory of
 * the whole process for the length of the spawn, so other threads must not rely on relative paths
 * meanwhile.
 */
#include "support/test_support.h"

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "support/emulator.h"

namespace fs = std::filesystem;

namespace testing_support {

TempDir::TempDir() {
  // mkdtemp replaces the six X's in place, so the pattern must be writable and end in them;
  // afterwards the same string is the new directory's path.
  std::string pattern = (fs::temp_directory_path() / "vqrtest.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir = pattern;
}

TempDir::~TempDir() {
  // With an error code a failed removal is dropped; an exception leaving a destructor would end
  // the test process.
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path) {
  // In one read of the stream's buffer: a character at a time is what made the tests that
  // compare many megabytes slow.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  // An empty file sets the failbit of bytes here, yet str() still gives "", the same result as for
  // a file that cannot be opened.
  if (in) bytes << in.rdbuf();
  return bytes.str();
}

bool fileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::vector<std::string> namesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  // directory_iterator promises no order, so the sort is what lets a test compare the names with a
  // fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> temporariesIn(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code error;
  // Given an error code, the iterator of a missing directory equals the end, so the result is
  // empty where namesIn would throw.
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    const std::string name = entry.path().filename().string();
    // The suffix needs a character before it: "rec.lock" (8 characters, compared from 3) counts, a
    // bare ".lock" does not. ".tmp" may stand anywhere in the name.
    const bool lock = name.size() > 5 && name.compare(name.size() - 5, 5, ".lock") == 0;
    if (lock || name.find(".tmp") != std::string::npos) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

long long infoLength(const std::string& base) {
  const std::string header = readFile(base + ".vqr");
  // Cutting at the first channel section keeps a channel's own length from matching; without such
  // a section find gives npos and the whole text is searched.
  const std::string info = header.substr(0, header.find("[channel"));
  std::smatch match;
  if (!std::regex_search(info, match, std::regex(R"(\blength\{(-?\d+)\})"))) return -1;
  return std::stoll(match[1]);
}

std::vector<unsigned char> bytesOf(const std::string& text) {
  return std::vector<unsigned char>(text.begin(), text.end());
}

std::vector<std::string> commandFor(const std::string& program) {
  std::vector<std::string> words = emulator();
  words.push_back(program);
  return words;
}

static_assert(sizeof(cpu_set_t) <= 128, "FirstCpuOnly keeps a cpu_set_t");

FirstCpuOnly::FirstCpuOnly() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  // Returning here leaves cut false, so ok() says false and the destructor leaves the mask alone.
  if (::sched_getaffinity(0, sizeof mask, &mask) != 0) return;
  std::memcpy(before, &mask, sizeof mask);
  // Starts from the allowed CPUs, since CPU 0 may not be among them: a mask of {2, 5} gives 2.
  std::size_t cpu = 0;
  while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &mask)) ++cpu;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  cut = ::sched_setaffinity(0, sizeof one, &one) == 0;
}

FirstCpuOnly::~FirstCpuOnly() {
  cpu_set_t mask;
  std::memcpy(&mask, before, sizeof mask);
  if (cut) (void)::sched_setaffinity(0, sizeof mask, &mask);
}

std::string readAll(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

bool emulated() { return !emulator().empty(); }

RunResult run(const std::string& program, const std::vector<std::string>& args,
              const std::string& workdir) {
  std::vector<std::string> command = commandFor(program);
  command.insert(command.end(), args.begin(), args.end());
  return runCommand(command, workdir);
}

RunResult runUnderLimit(const std::string& limit, const std::string& program,
                        const std::vector<std::string>& args, const std::string& workdir) {
  // The word "sh" becomes $0, so "$@" begins with the program. exec puts the program in the
  // shell's place, so its exit status or signal reaches runCommand directly; if ulimit fails, the
  // program is not started.
  std::vector<std::string> command{"/bin/sh", "-c", "ulimit " + limit + " && exec \"$@\"", "sh"};
  for (const std::string& word : commandFor(program)) command.push_back(word);
  command.insert(command.end(), args.begin(), args.end());
  return runCommand(command, workdir);
}

RunResult runCommand(const std::vector<std::string>& command, const std::string& workdir) {
  // Output goes to temporary files rather than pipes, so a large output cannot block.
  TempDir scratch;
  std::string outPath = scratch / "stdout", errPath = scratch / "stderr";
  // posix_spawn wants mutable char pointers. argv points into these copies, so argvText must stay
  // unchanged until the spawn; command must hold at least one word.
  std::vector<std::string> argvText = command;
  const std::string& program = argvText.front();
  std::vector<char*> argv;
  for (auto& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A program that reads standard input meets its end at once instead of waiting for a terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  std::string oldCwd;
  // The child inherits the directory current at the spawn, so it is switched just before and put
  // back before the result of the spawn is looked at.
  if (!workdir.empty()) {
    oldCwd = fs::current_path().string();
    fs::current_path(workdir);
  }
  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  if (!oldCwd.empty()) fs::current_path(oldCwd);
  posix_spawn_file_actions_destroy(&actions);
  RunResult result;
  // With no child to wait for, the default result goes back: exitCode -1 and both texts empty.
  if (rc != 0) return result;
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  if (WIFEXITED(wstatus))
    result.exitCode = WEXITSTATUS(wstatus);
  else if (WIFSIGNALED(wstatus))
    result.exitCode = 128 + WTERMSIG(wstatus);
  // Read only after the wait, when the child can write no more.
  result.out = readFile(outPath);
  result.err = readFile(errPath);
  return result;
}

}  // namespace testing_support
