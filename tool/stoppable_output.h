// Output to a file descriptor (the program's standard output or error) whose writes give
// way to a stop request. A plain blocking write into a full pipe, a stopped terminal or a
// stalled socket waits until the reader takes the bytes, which may be never: a stop asked
// for meanwhile would not be acted on, and the run's staged files and lock would stay.
// Here a write waits only as long as the descriptor cannot take bytes and no stop is
// asked for; once one is, what the descriptor takes without waiting still goes out (the
// lines printed before the stop), and the rest is dropped.
#ifndef VQR_TOOL_STOPPABLE_OUTPUT_H
#define VQR_TOOL_STOPPABLE_OUTPUT_H

#include <atomic>
#include <ostream>
#include <streambuf>

class StoppableOutputBuffer : public std::streambuf {
 public:
  StoppableOutputBuffer(int fd, const std::atomic<int>& stop);
  ~StoppableOutputBuffer() override;
  StoppableOutputBuffer(const StoppableOutputBuffer&) = delete;
  StoppableOutputBuffer& operator=(const StoppableOutputBuffer&) = delete;

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  // Writes what the buffer holds; false once the descriptor fails (a closed pipe, say)
  // or a stop dropped bytes: then everything written later is dropped too.
  bool drain();

  int fd;
  const std::atomic<int>& stop;
  bool broken = false;
  char block[4096];
};

// An ostream over StoppableOutputBuffer.
class StoppableOutput : public std::ostream {
 public:
  // What is still buffered is written when the stream goes (see drain).
  StoppableOutput(int fd, const std::atomic<int>& stop);

 private:
  StoppableOutputBuffer buffer;
};

#endif  // VQR_TOOL_STOPPABLE_OUTPUT_H
