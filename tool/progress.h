// Progress of a conversion's writing: what the conversion reports, and the line that the
// program shows for it on a terminal.
#ifndef VQR_TOOL_PROGRESS_H
#define VQR_TOOL_PROGRESS_H

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// Told when the output's samples begin to be written (total of them, written growing
// from 0 while the conversion's threads write) and when the writing has ended, before
// anything else is printed. Both are called on the thread that runs the conversion.
class ProgressReport {
 public:
  virtual ~ProgressReport() = default;
  virtual void writing(long long total, const std::atomic<long long>& written) = 0;
  virtual void done() = 0;
};

// A line on the terminal behind file descriptor fd: the percent of output samples
// written, rewritten in place a few times a second and erased when the writing ends.
class ProgressLine : public ProgressReport {
 public:
  explicit ProgressLine(int fd) : fd(fd) {}
  ~ProgressLine() override { done(); }
  void writing(long long total, const std::atomic<long long>& written) override;
  void done() override;

 private:
  void show(int percent) const;

  int fd;
  std::thread painter;
  std::mutex guard;
  std::condition_variable wake;
  bool ending = false;
};

#endif  // VQR_TOOL_PROGRESS_H
