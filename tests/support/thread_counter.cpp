// A library that a test preloads into a program it starts (LD_PRELOAD) to count the
// threads that the program starts: each pthread_create is counted and passed on, and at
// the program's exit the count is appended, as a line, to the file that
// VQR_THREAD_COUNT_FILE names.
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<int> started{0};

using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

struct Report {
  ~Report() {
    const char* path = std::getenv("VQR_THREAD_COUNT_FILE");
    if (path == nullptr) return;
    if (std::FILE* file = std::fopen(path, "a")) {
      std::fprintf(file, "%d\n", started.load());
      std::fclose(file);
    }
  }
} report;

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                              void* arg) {
  static const Create next = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
  if (next == nullptr) return EAGAIN;
  ++started;
  return next(thread, attr, start, arg);
}
