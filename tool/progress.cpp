#include "tool/progress.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <system_error>

namespace {

// Writes all of text, giving up on any error: the line is a courtesy, never a failure.
void put(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

constexpr auto interval = std::chrono::milliseconds(200);
const std::string blank = "\r                    \r";

}  // namespace

void ProgressLine::show(int percent) const {
  char text[32];
  std::snprintf(text, sizeof text, "\r%3d%% written", percent);
  put(fd, text);
}

void ProgressLine::writing(long long total, const std::atomic<long long>& written) {
  done();
  ending = false;
  if (total <= 0) return;
  try {
    painter = std::thread([this, total, &written] {
      std::unique_lock<std::mutex> hold(guard);
      for (;;) {
        show(static_cast<int>(written.load(std::memory_order_relaxed) * 100 / total));
        if (wake.wait_for(hold, interval, [this] { return ending; })) return;
      }
    });
  } catch (const std::system_error&) {
    // No thread to spare: no line, and the conversion goes on.
  }
}

void ProgressLine::done() {
  if (!painter.joinable()) return;
  {
    const std::lock_guard<std::mutex> hold(guard);
    ending = true;
  }
  wake.notify_all();
  painter.join();
  put(fd, blank);
}
