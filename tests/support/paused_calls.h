// A pause in a run at one system call of the seam (datafile/system_calls.h): before the
// first call of a kind on a name, the test's callback runs (where it renames, swaps or
// links names as another process would), and then the call is made. The race happens at
// exactly that point every time; the test checks what the run did, never how long.
//
//   paused_calls::PauseBefore pause(paused_calls::Call::openLock, "rec.vqr.lock",
//                                   [&] { swapDirectories(); });
//   runEdit(...);
//   EXPECT_TRUE(pause.happened());
#ifndef VQR_TESTS_SUPPORT_PAUSED_CALLS_H
#define VQR_TESTS_SUPPORT_PAUSED_CALLS_H

#include <functional>
#include <string>
#include <utility>

#include "datafile/system_calls.h"

namespace paused_calls {

// The calls a pause can precede, with the name each is matched on: the lock file opened
// (openLock), a new file made in a directory (createAt: the name starts with the one
// given, as a temporary's pattern does), the name a rename puts a file under
// (renameAt), a directory opened by its path (openDirectory).
enum class Call { openLock, createAt, renameAt, openDirectory };

struct Pause {
  Call call = Call::openLock;
  std::string name;
  std::function<void()> then;
  bool happened = false;
};

inline Pause& current() {
  static Pause pause;
  return pause;
}

inline const system_calls::table& own() { return system_calls::systemTable(); }

// Runs the callback when call on name is the first such call.
inline void reached(Call call, const std::string& name) {
  Pause& p = current();
  if (p.happened || p.call != call) return;
  const bool matches =
      call == Call::createAt ? name.compare(0, p.name.size(), p.name) == 0 : name == p.name;
  if (!matches) return;
  p.happened = true;
  if (p.then) p.then();
}

class PauseBefore {
 public:
  PauseBefore(Call call, std::string name, std::function<void()> then) {
    current() = Pause{call, std::move(name), std::move(then), false};
    system_calls::table paused = own();
    paused.openLock = [](int dir, const char* lock, bool create) {
      reached(Call::openLock, lock);
      return own().openLock(dir, lock, create);
    };
    paused.createAt = [](int dir, const char* file, mode_t mode) {
      reached(Call::createAt, file);
      return own().createAt(dir, file, mode);
    };
    paused.renameAt = [](int dir, const char* from, const char* to) {
      reached(Call::renameAt, to);
      return own().renameAt(dir, from, to);
    };
    paused.openDirectory = [](const char* path) {
      reached(Call::openDirectory, path);
      return own().openDirectory(path);
    };
    system_calls::calls() = paused;
  }
  ~PauseBefore() {
    system_calls::calls() = own();
    current() = Pause{};
  }
  PauseBefore(const PauseBefore&) = delete;
  PauseBefore& operator=(const PauseBefore&) = delete;

  bool happened() const { return current().happened; }
};

}  // namespace paused_calls

#endif  // VQR_TESTS_SUPPORT_PAUSED_CALLS_H
