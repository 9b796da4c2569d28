#include "tool/stoppable_output.h"

#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

namespace {

// How long one wait for the descriptor lasts before the stop request is looked at again.
// A stop signal also interrupts the wait (the program's handlers do not restart calls),
// but only on the thread that the signal happens to be delivered to.
constexpr int waitMs = 100;

}  // namespace

StoppableOutputBuffer::StoppableOutputBuffer(int fd, const std::atomic<int>& stop)
    : fd(fd), stop(stop) {
  setp(block, block + sizeof block);
}

StoppableOutputBuffer::~StoppableOutputBuffer() { drain(); }

StoppableOutputBuffer::int_type StoppableOutputBuffer::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int StoppableOutputBuffer::sync() { return drain() ? 0 : -1; }

bool StoppableOutputBuffer::drain() {
  const char* next = pbase();
  std::size_t left = static_cast<std::size_t>(pptr() - pbase());
  setp(block, block + sizeof block);
  while (left > 0 && !broken) {
    const bool stopping = stop.load() != 0;
    pollfd ready{fd, POLLOUT, 0};
    const int events = ::poll(&ready, 1, stopping ? 0 : waitMs);
    if (events == 0) {
      if (stopping) broken = true;  // it would have to wait: dropped
      continue;
    }
    if (events < 0 && errno == EINTR) continue;
    // Ready (or poll itself failed, and the write tells). Where poll says a pipe can take
    // bytes, it can take PIPE_BUF of them without waiting.
    const ssize_t written = ::write(fd, next, std::min<std::size_t>(left, PIPE_BUF));
    if (written < 0) {
      if (errno != EINTR && errno != EAGAIN) broken = true;
      continue;
    }
    if (written == 0) broken = true;  // nothing taken, and no error to wait out
    next += written;
    left -= static_cast<std::size_t>(written);
  }
  return !broken;
}

StoppableOutput::StoppableOutput(int fd, const std::atomic<int>& stop)
    : std::ostream(nullptr), buffer(fd, stop) {
  rdbuf(&buffer);
}
